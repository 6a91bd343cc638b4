# Registers the Wine end-to-end groups (tests/wine/cases/*.cpp) as ctest tests of the native build,
# so that one ctest runs everything: label "unit" for the native tests, "wine" for these. Each runs
# the win64 test driver through scripts/wine-run.sh, which uses the Wine session that the test
# command started, or starts one of its own.

# The groups share one display and one prefix, so they run one at a time (the lock "display").
# Groups whose cases count animation ticks or time what the saver does run alone (RUN_SERIAL): a
# fuzz harness or a sanitized unit test on the other core would slow the saver's messages enough
# to fail them at random. The rest may share the machine with the unit and fuzz tests.
set(KELVANE_TIMED_WINE_GROUPS scene screen host_scene host_close host_password hostile_shows jukebox)
include(${CMAKE_CURRENT_LIST_DIR}/groups.cmake)
foreach(group ${KELVANE_WINE_GROUPS})
  if(group STREQUAL "monitors")
    continue()   # below: it needs a display of its own
  endif()
  add_test(NAME wine.${group}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KELVANE_WIN64_DIR}/kvdriver.exe ${group})
  set_tests_properties(wine.${group} PROPERTIES LABELS wine TIMEOUT 600 RESOURCE_LOCK display)
  if(group IN_LIST KELVANE_TIMED_WINE_GROUPS)
    set_tests_properties(wine.${group} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

# The cases on two monitors, 800 x 600 and 640 x 480 (small, so that llvmpipe keeps up), with the
# second right of the primary and then left of it (the virtual screen's origin negative): each in
# a Wine session of its own on an Xorg display with the dummy driver (scripts/wine-session.sh),
# which Xvfb cannot stand in for. Label "monitors" (and "wine").
foreach(side right left)
  add_test(NAME wine.monitors_${side}
           COMMAND env -u KELVANE_WINE_SESSION "KELVANE_MONITORS=800x600 640x480 ${side}"
                   ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KELVANE_WIN64_DIR}/kvdriver.exe monitors)
  set_tests_properties(wine.monitors_${side} PROPERTIES LABELS "wine;monitors" TIMEOUT 600
                       RUN_SERIAL TRUE)
endforeach()

# The Windows programs of both builds import only system DLLs and have the right machine type, and
# the saver of each exports its two procedures by name.
foreach(build win64:x86-64 win32:i386)
  string(REPLACE ":" ";" parts ${build})
  list(GET parts 0 name)
  list(GET parts 1 arch)
  string(TOUPPER ${name} upper)
  set(dir ${KELVANE_${upper}_DIR})
  add_test(NAME static.${name}_imports
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh ${dir} ${arch})
  set_tests_properties(static.${name}_imports PROPERTIES LABELS static)
  add_test(NAME static.${name}_exports
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exports.sh ${dir} ${arch})
  set_tests_properties(static.${name}_exports PROPERTIES LABELS static)
  # What Windows reads before it starts them (elevation, DPI awareness) and shows in their
  # properties (version), which Wine cannot show.
  add_test(NAME static.${name}_resources
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-resources.py ${dir}/uninstall.exe
                   uninstaller ${dir}/kelvane.scr saver)
  set_tests_properties(static.${name}_resources PROPERTIES LABELS static)
endforeach()

# The setup programs that wine.setup installs, made in the test run by this build's kvpack from the
# win64 saver (and the shipped win32 one, checked statically).
set(KELVANE_SETUP_PROGRAMS "${CMAKE_BINARY_DIR}/setup_programs")
add_test(NAME static.setup_programs
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_setup_programs.sh $<TARGET_FILE_DIR:kvpack>
                 ${KELVANE_WIN64_DIR} ${KELVANE_WIN32_DIR} ${KELVANE_SETUP_PROGRAMS})
set_tests_properties(static.setup_programs PROPERTIES LABELS static FIXTURES_SETUP setup_programs)
set_tests_properties(wine.setup PROPERTIES FIXTURES_REQUIRED setup_programs
                     ENVIRONMENT "KELVANE_SETUP_PROGRAMS=${KELVANE_SETUP_PROGRAMS}")
add_test(NAME wine.setup_code_page
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/setup_code_page.sh ${KELVANE_SETUP_PROGRAMS})
set_tests_properties(wine.setup_code_page PROPERTIES LABELS wine TIMEOUT 120 RESOURCE_LOCK display
                     FIXTURES_REQUIRED setup_programs)

# scripts/make-setup.sh, the one-command path from photographs to a setup program, on this build.
add_test(NAME static.make_setup COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_setup_test.sh $<TARGET_FILE_DIR:kvpack>)
set_tests_properties(static.make_setup PROPERTIES LABELS static)

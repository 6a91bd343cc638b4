# Registers the fuzz harnesses (harnesses.cmake) as ctest tests of the native build, label
# fuzz: each runs for a short fixed time from its seed corpus alone (scripts/fuzz.sh --short), under
# nice -n 19 beside the other tests. The harnesses come from the fuzz preset's build, which the
# test command builds; scripts/fuzz.sh runs them long.
set(KELVANE_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz test runs its harness")
include(${CMAKE_CURRENT_LIST_DIR}/harnesses.cmake)
foreach(harness ${KELVANE_FUZZ_HARNESSES})
  add_test(NAME fuzz.${harness}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh --short ${KELVANE_FUZZ_SECONDS} ${harness})
  set_tests_properties(fuzz.${harness} PROPERTIES LABELS fuzz TIMEOUT 300
                       ENVIRONMENT KELVANE_FUZZ_DIR=${KELVANE_FUZZ_DIR})
endforeach()

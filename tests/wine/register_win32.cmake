# The shipped 32-bit programs under Wine's 32-bit side, as a user's 64-bit machine runs them: the
# win32 test driver, started by wine64 in the session's 64-bit prefix, goes through the 32-bit
# loader, so its cases and every program they start (the setup program, the saver, the uninstaller,
# the hosts) run as 32-bit programs that see the system folder SysWOW64 and the registry's 32-bit
# view. Emulated 32-bit code costs over a core per running saver, so only the cases where a 32-bit
# program can differ run here: stdcall exports, structure sizes, pointer-sized window data, the
# folder and registry redirection of setup, uninstaller and the data folder lookup (also as a standard user), the password modules, MCI, and the
# pictures on the screen. Label "wine32" (and "wine").
set(KELVANE_WIN32_CASES
  "setup:a_silent_install_lays_out_what_the_uninstaller_and_the_saver_read_and_uninstall_removes_it,the_active_saver_plays_from_its_install_location_and_its_settings_show_the_title,a_name_and_a_folder_outside_ascii_round_trip_into_the_ansi_paths,an_install_in_the_other_registry_view_is_seen"
  "screen:card_front_picture_fills_the_middle_of_the_screen_under_the_banner,book_shows_its_first_spread_on_the_screen,preview_shows_the_scene_in_its_parent_rectangle"
  "host_entry:invalid_command_lines_exit_with_minus_one_and_show_nothing,a_second_full_screen_start_brings_the_first_forward_and_exits_with_zero,password_change_on_windows_9x_goes_through_the_provider_module"
  "host_password:wrong_password_keeps_the_saver_and_a_right_one_ends_it"
  "jukebox:an_mp3_song_plays_through_the_forced_mpegvideo_device_and_repeats"
  "settings:the_exported_dialog_shows_the_show_of_the_module_that_holds_it"
  "texture_image:quadrants_land_where_they_belong,texture_images_take_the_texels_a_coloroncolor_stretch_takes"
  "data_folder:a_standard_user_finds_the_install_location_through_a_read_only_entry,a_standard_user_s_settings_dialog_shows_the_show_of_the_install_location,no_saver_folder_and_no_entry_uses_the_program_folder_and_creates_no_key,a_common_data_folder_that_standard_users_may_change_is_passed_over"
)
foreach(entry ${KELVANE_WIN32_CASES})
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} group)
  math(EXPR first "${colon} + 1")
  string(SUBSTRING "${entry}" ${first} -1 cases)
  string(REPLACE "," ";" cases "${cases}")
  add_test(NAME wine32.${group}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KELVANE_WIN32_DIR}/kvdriver.exe ${group} ${cases})
  set_tests_properties(wine32.${group} PROPERTIES LABELS "wine;wine32" TIMEOUT 600 RESOURCE_LOCK display)
endforeach()
set_tests_properties(wine32.setup PROPERTIES FIXTURES_REQUIRED setup_programs
                     ENVIRONMENT "KELVANE_SETUP_PROGRAMS=${KELVANE_SETUP_PROGRAMS}/x86")

# The two-monitor cases once with the 32-bit saver, the second monitor left of the primary, in a
# session of its own (see wine.monitors_* in register.cmake).
add_test(NAME wine32.monitors_left
         COMMAND env -u KELVANE_WINE_SESSION "KELVANE_MONITORS=800x600 640x480 left"
                 ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KELVANE_WIN32_DIR}/kvdriver.exe monitors)
set_tests_properties(wine32.monitors_left PROPERTIES LABELS "wine;wine32;monitors" TIMEOUT 600
                     RUN_SERIAL TRUE)

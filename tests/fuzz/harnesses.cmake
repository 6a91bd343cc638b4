# The fuzz harnesses, one for each reader of outside bytes: <name>_fuzz.cpp, and the libraries each
# links beside the show data core. The fuzz build makes them (CMakeLists.txt) and the native build
# registers their short runs (register.cmake). A new harness is one file and one line here.
set(KELVANE_FUZZ_HARNESSES show_file bitmap jpeg install_log command_line scene names inspector photo
    caption_text)
set(KELVANE_FUZZ_LINK_install_log uninstall_core)
set(KELVANE_FUZZ_LINK_command_line host_core uninstall_core)
set(KELVANE_FUZZ_LINK_scene scene_core)
set(KELVANE_FUZZ_LINK_names settings_core music_core scene_core)
set(KELVANE_FUZZ_LINK_inspector show_inspection)
set(KELVANE_FUZZ_LINK_photo preparing)  # the photographs of kvprepare, in every format it reads
set(KELVANE_FUZZ_LINK_caption_text preparing)  # kvprepare's caption files and names

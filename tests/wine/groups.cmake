# The Wine end-to-end groups: each tests/wine/cases/<group>.cpp is one group of cases. The win64 and
# win32 builds compile them into the test driver (CMakeLists.txt); the native build registers each
# group as one ctest test (register.cmake). A new group is one file there and one name here.
set(KELVANE_WINE_GROUPS
  data_folder
  host_close
  host_entry
  host_password
  host_scene
  hostile_shows
  jukebox
  monitors
  scene
  screen
  settings
  setup
  texture_image
  uninstall
)

# Test programs of the settings dialog's cases.

# control_probe.exe: copied as "control.exe" beside a saver, where WinExec finds it before the
# system's; it records the command line it was started with in "control_ran.txt" beside itself.
add_executable(control_probe control_probe.cpp)
add_dependencies(kvdriver control_probe)


# config_host.exe: loads a saver program as a module and runs its exported settings dialog. It
# lies away from the base address the saver is linked for, so that the saver's module needs no
# relocation (the platform does not relocate an executable module it maps as a library).
add_executable(config_host config_host.cpp)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_link_options(config_host PRIVATE -Wl,--image-base,0x150000000)
else()
  target_link_options(config_host PRIVATE -Wl,--image-base,0x10000000)
endif()
add_dependencies(kvdriver config_host)

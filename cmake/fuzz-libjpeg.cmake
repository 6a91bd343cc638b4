# The fuzz build's libjpeg: the same source package that scripts/setup.sh fetched for the mingw
# builds (in KELVANE_CACHE/src), built static with clang, instrumented for coverage and checked by
# AddressSanitizer, so that the fuzzer sees which paths of the decoder an input takes. The plain C
# code paths are used (no SIMD: its assembly would be neither instrumented nor checked). Without the
# source, the fuzz build falls back to Debian's libjpeg62-turbo.
include(ExternalProject)

file(GLOB fuzz_jpeg_sources LIST_DIRECTORIES true "${KELVANE_CACHE}/src/libjpeg-turbo-*")
list(FILTER fuzz_jpeg_sources EXCLUDE REGEX "\\.(tar|dsc|orig)")
if(NOT fuzz_jpeg_sources)
  message(WARNING "no libjpeg-turbo source in ${KELVANE_CACHE}/src (scripts/setup.sh fetches it): "
                  "the fuzz build uses the system's uninstrumented libjpeg")
  return()
endif()
list(GET fuzz_jpeg_sources 0 fuzz_jpeg_source)

set(fuzz_jpeg_prefix ${CMAKE_BINARY_DIR}/libjpeg)
set(fuzz_jpeg_flags "-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g -O1")
ExternalProject_Add(fuzz_libjpeg
  SOURCE_DIR ${fuzz_jpeg_source}
  BINARY_DIR ${CMAKE_BINARY_DIR}/libjpeg-build
  CMAKE_ARGS -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_BUILD_TYPE=None
             -DCMAKE_C_FLAGS=${fuzz_jpeg_flags} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON
             -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${fuzz_jpeg_prefix}/include
          COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libjpeg.a ${fuzz_jpeg_prefix}/
          COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/jconfig.h <SOURCE_DIR>/jpeglib.h
                  <SOURCE_DIR>/jmorecfg.h <SOURCE_DIR>/jerror.h ${fuzz_jpeg_prefix}/include/
  BUILD_BYPRODUCTS ${fuzz_jpeg_prefix}/libjpeg.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON)

file(MAKE_DIRECTORY ${fuzz_jpeg_prefix}/include)
set_target_properties(jpeg PROPERTIES
  IMPORTED_LOCATION ${fuzz_jpeg_prefix}/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${fuzz_jpeg_prefix}/include)
add_dependencies(jpeg fuzz_libjpeg)

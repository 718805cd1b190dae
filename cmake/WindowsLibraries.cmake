# The outside libraries of the Windows build (cross-compiled with MinGW-w64):
# zlib from Debian's libz-mingw-w64-dev, linked in; CLI11, header-only, the
# host's own copy.

# libz.a, not the import library of zlib1.dll: nothing beside vantrel.exe.
set(ZLIB_USE_STATIC_LIBS ON)

# CLI11's package puts the host's /usr/include on the include path, which
# would bring Linux's C headers into a Windows build: its headers are taken
# from a folder that holds nothing else, and its package only checks the
# version.
find_path(VANTREL_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(CLI11_DIR CLI11Config.cmake
  PATHS /usr/share/cmake/CLI11 /usr/lib/cmake/CLI11 /usr/local/share/cmake/CLI11
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(VANTREL_CLI11_INCLUDE)
  set(cli11_headers ${CMAKE_BINARY_DIR}/cli11-headers)
  file(MAKE_DIRECTORY ${cli11_headers})
  file(CREATE_LINK ${VANTREL_CLI11_INCLUDE}/CLI ${cli11_headers}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_headers})
endif()

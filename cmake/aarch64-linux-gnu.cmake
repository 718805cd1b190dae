# Cross-compiling for 64-bit ARM Linux (a Raspberry Pi 4 or 5 with a 64-bit
# system, an ARM server) with Debian's g++-aarch64-linux-gnu; zlib, libcurl,
# GoogleTest and MPFR are Debian's arm64 packages beside the build
# machine's own (multiarch, tools/install-deps aarch64). The tests run under
# qemu-user.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and CMake packages from the arm64 multiarch folders
# (/usr/lib/aarch64-linux-gnu, /usr/include/aarch64-linux-gnu); the
# architecture-independent ones (CLI11's headers) from the usual places.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config (through which CMake finds libcurl) reads the arm64 .pc files
# only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The machine's dynamic loader and libraries as Debian installs them for
# arm64 (libc6:arm64 and the others): qemu finds them at their own paths.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# The Debian package's architecture, which dpkg on the build machine would
# give as its own.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

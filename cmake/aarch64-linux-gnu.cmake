# Cross build for ARM64 Linux with Debian's cross compiler and the arm64 libraries of Debian
# multiarch (dpkg --add-architecture arm64; libsdl2-dev:arm64 libpng-dev:arm64 ...): the
# programs and tests run under qemu-user, which CTest starts for every test program.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers and libraries of the target from /usr/include and /usr/lib/aarch64-linux-gnu; the
# build's own tools (pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The programs link against the cross compiler's C library but run with the arm64 loader and
# libraries of multiarch in /: the cross package's loader (under /usr/aarch64-linux-gnu) is
# of another build than multiarch's libc6:arm64, and a fork() under that pair never returns.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)

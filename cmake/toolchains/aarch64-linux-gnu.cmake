# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the target's
# libraries (its single-threaded OpenBLAS, GoogleTest, Google Benchmark) come from Debian's packages of
# that architecture installed beside the host's (multiarch, /usr/lib/aarch64-linux-gnu). The programs and
# the tests run under qemu-user, given to CMake as the emulator, so that ctest and the tests that start a
# program need no system-wide registration of it. scripts/cross-check.sh installs all of it and uses this
# file:
#   cmake -S . -B build-cross-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(OFFSHORE_PILES_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OFFSHORE_PILES_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)

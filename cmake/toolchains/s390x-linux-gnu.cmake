# Cross build for IBM Z Linux (s390x, big-endian) with Debian's cross compiler (g++-s390x-linux-gnu); the
# target's libraries come from Debian's packages of that architecture (multiarch, /usr/lib/s390x-linux-gnu),
# and the programs and the tests run under qemu-user, as for aarch64 (see aarch64-linux-gnu.cmake).
#   cmake -S . -B build-cross-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
set(OFFSHORE_PILES_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(OFFSHORE_PILES_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)

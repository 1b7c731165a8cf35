# What the cross toolchain files share: Debian's cross compiler of the triple, the target's libraries
# through multiarch, and qemu-user as the emulator.
# Under the emulator the programs take the target's loader and C library from multiarch (libc6 of the
# target at the version of the host's), the system's own way to find them. Not the cross compiler's copy
# (qemu's -L /usr/<triple>): its loader is another build than the multiarch C library that it then finds
# through the system's library cache, and that pair smashes the stack of every program on s390x and hangs
# the child of every fork on aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${OFFSHORE_PILES_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${OFFSHORE_PILES_CROSS_TRIPLE})
# The test programs are linked with the cross binutils' linker (BFD): lld cannot link for s390x, and the
# cross compiler does not find the host's lld under the name it looks for.
set(OFFSHORE_PILES_LINK_WITH_LLD OFF)
find_program(OFFSHORE_PILES_CROSS_EMULATOR NAMES ${OFFSHORE_PILES_CROSS_QEMU} ${OFFSHORE_PILES_CROSS_QEMU}-static
             REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${OFFSHORE_PILES_CROSS_EMULATOR})

# What the cross toolchain files share: Debian's cross compiler of the triple, the target's libraries
# through multiarch, and qemu-user as the emulator, with the target's C library from the cross compiler's
# folder (-L /usr/<triple>; a library not there, such as the BLAS, is then taken from the multiarch folder).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${OFFSHORE_PILES_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${OFFSHORE_PILES_CROSS_TRIPLE})
# The test programs are linked with the cross binutils' linker (BFD): lld cannot link for s390x, and the
# cross compiler does not find the host's lld under the name it looks for.
set(OFFSHORE_PILES_LINK_WITH_LLD OFF)
find_program(OFFSHORE_PILES_CROSS_EMULATOR NAMES ${OFFSHORE_PILES_CROSS_QEMU} ${OFFSHORE_PILES_CROSS_QEMU}-static
             REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${OFFSHORE_PILES_CROSS_EMULATOR} -L /usr/${OFFSHORE_PILES_CROSS_TRIPLE})

# Cross build for 32-bit ARM Linux (armhf) with Debian's g++-arm-linux-gnueabihf, run under
# qemu-user.
set(NQBENCH_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NQBENCH_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross.cmake)

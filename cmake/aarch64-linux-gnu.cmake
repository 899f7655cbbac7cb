# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu, run under qemu-user.
set(NQBENCH_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NQBENCH_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross.cmake)

# The aarch64 cross build, told that its processor is an x86-64 one: the sources say their own
# target, so a wrong CMAKE_SYSTEM_PROCESSOR must change nothing that is built.
set(NQBENCH_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NQBENCH_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross.cmake)

# The armhf cross build with clang in place of g++, run under qemu-user: clang's own ARM back
# end, with the headers, start files and libraries of Debian's g++-arm-linux-gnueabihf, which
# clang finds by the target's name.
set(NQBENCH_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NQBENCH_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${NQBENCH_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${NQBENCH_TRIPLET})

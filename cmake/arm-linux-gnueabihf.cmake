# Cross build for 32-bit ARM Linux (armhf) with Debian's g++-arm-linux-gnueabihf. The binaries
# run under qemu-user, with the target's libraries from Debian's cross sysroot: ctest, GoogleTest's test
# discovery and the tests' own runs of the binary all go through NQBENCH_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(NQBENCH_TARGET_ROOT /usr/arm-linux-gnueabihf CACHE PATH "The target's libraries")
set(NQBENCH_EMULATOR qemu-arm CACHE STRING "Runs the target's binaries")
set(CMAKE_CROSSCOMPILING_EMULATOR ${NQBENCH_EMULATOR} -L ${NQBENCH_TARGET_ROOT})

list(APPEND CMAKE_FIND_ROOT_PATH ${NQBENCH_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What the cross builds that run under qemu-user share. The including toolchain file sets
# NQBENCH_TRIPLET (Debian's name for the target: aarch64-linux-gnu, say), CMAKE_SYSTEM_PROCESSOR
# and NQBENCH_QEMU. The binaries run with the target's libraries from Debian's cross sysroot:
# ctest, GoogleTest's test discovery and the tests' own runs of the binary all go through
# NQBENCH_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${NQBENCH_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${NQBENCH_TRIPLET}-g++)

set(NQBENCH_TARGET_ROOT /usr/${NQBENCH_TRIPLET} CACHE PATH "The target's libraries")
set(NQBENCH_EMULATOR ${NQBENCH_QEMU} CACHE STRING "Runs the target's binaries")
set(CMAKE_CROSSCOMPILING_EMULATOR ${NQBENCH_EMULATOR} -L ${NQBENCH_TARGET_ROOT})

list(APPEND CMAKE_FIND_ROOT_PATH ${NQBENCH_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

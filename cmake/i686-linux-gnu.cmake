# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu. The binaries run natively
# on an x86-64 kernel: they are linked to the cross root's own loader and libraries, so that no
# emulator (qemu-i386 hangs on a dynamically linked program that starts a thread) and no
# multilib packages (which conflict with the cross compilers) are needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(NQBENCH_TARGET_ROOT /usr/i686-linux-gnu CACHE PATH "The target's libraries")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${NQBENCH_TARGET_ROOT}/lib/ld-linux.so.2 -Wl,-rpath,${NQBENCH_TARGET_ROOT}/lib")

list(APPEND CMAKE_FIND_ROOT_PATH ${NQBENCH_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

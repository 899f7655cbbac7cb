#!/usr/bin/env bash
# Builds and runs the test suite (the test preset: warnings as errors) with each compiler that
# the project supports and this machine has, each in a build directory of its own:
#
#   scripts/compilers.sh [COMPILER ...]     default: every one of these found
#
#   g++-11 g++-12 clang++-13 clang++-14 clang++-15 clang++-16 clang++-19
#   clang++-14:libc++ clang++-19:libc++
#
# A name with ":libc++" builds against LLVM's C++ library of the same version, its headers and
# its library (and GoogleTest from its sources): /usr/include/c++/v1 is whichever libc++ is
# installed, and a clang takes no newer one.
set -euo pipefail
cd "$(dirname "$0")/.."

compilers=("$@")
if [ ${#compilers[@]} -eq 0 ]; then
    for c in g++-11 g++-12 clang++-13 clang++-14 clang++-15 clang++-16 clang++-19 \
        clang++-14:libc++ clang++-19:libc++; do
        if command -v "${c%%:*}" >/dev/null 2>&1; then
            llvm=/usr/lib/llvm-${c#clang++-}
            llvm=${llvm%:*}
            if [ "${c#*:}" = libc++ ] && [ ! -e "$llvm/include/c++/v1/vector" ]; then
                continue
            fi
            compilers+=("$c")
        fi
    done
fi

for c in "${compilers[@]}"; do
    cxx=${c%%:*}
    flags=()
    dir=build/test-$cxx
    if [ "$c" != "$cxx" ]; then
        llvm=/usr/lib/llvm-${cxx#clang++-}
        if [ ! -e "$llvm/include/c++/v1/vector" ]; then
            echo "compilers: $c: no libc++ of its own in $llvm" >&2
            exit 1
        fi
        compile="-nostdinc++ -isystem $llvm/include/c++/v1"
        link="-stdlib=libc++ -L$llvm/lib -Wl,-rpath,$llvm/lib"
        flags=("-DCMAKE_CXX_FLAGS=$compile" "-DCMAKE_EXE_LINKER_FLAGS=$link"
            "-DCMAKE_MODULE_LINKER_FLAGS=$link" -DNQBENCH_GTEST_FROM_SOURCE=ON)
        dir=$dir-${c#*:}
    fi
    echo "== $c" >&2
    cc=${cxx/clang++/clang}
    cc=${cc/g++/gcc}
    cmake --preset test -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
        "${flags[@]}" >/dev/null
    cmake --build "$dir"
    ctest --test-dir "$dir" --output-on-failure -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
done
echo "compilers: ${compilers[*]}: all passed" >&2

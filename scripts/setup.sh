#!/usr/bin/env bash
# Installs what a purpose needs and is missing, with apt-get where there is one; elsewhere it
# names the packages to install and fails.
#
#   scripts/setup.sh [build|test|bench|aarch64|i686|armhf|compilers|ci]     default: build
#
#   build    the binary: CMake (3.25 or newer), g++, Ninja (the presets' generator), and the
#            decoders' libraries (zlib, libbz2, liblzma, libzstd, ISA-L), linked in statically
#            but for ISA-L, which is opened where it is installed
#   test     and the test suite: GoogleTest, man, pkg-config, valgrind, and the compressors
#            whose streams it reads (gzip, pigz, bgzip, bzip2, pbzip2, lbzip2, xz, zstd)
#   bench    and the benchmarks: /usr/bin/time, clang (bench/run.sh builds with each compiler),
#            rapper and serdi (the peers it measures), hyperfine (the README's cross-check of
#            a file's times), Google Benchmark (gnuplot, for the chart, is optional)
#   aarch64  the test suite's needs, and the aarch64 cross compiler and qemu-user to run it
#   i686     the test suite's needs, and the 32-bit x86 cross compiler
#   armhf    the test suite's needs, and the 32-bit ARM cross compiler and qemu-user (and clang,
#            which builds for ARM with the cross compiler's libraries)
#   compilers  the test suite's needs, and every compiler scripts/compilers.sh builds with:
#            g++ 11, clang 13 and 14, LLVM's libc++
#   ci       everything .ci/run uses: all of the above, clang's sanitizer and fuzzer runtimes,
#            ccache, and the peers (a test times them through the bench scripts)
set -euo pipefail

purpose=${1:-build}
case "$purpose" in
build | test | bench | aarch64 | i686 | armhf | compilers | ci) ;;
*)
    echo "usage: $0 [build|test|bench|aarch64|i686|armhf|compilers|ci]" >&2
    exit 2
    ;;
esac

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_file() { compgen -G "$1" >/dev/null || missing+=("$2"); }

need_command cmake cmake
need_command g++ g++
need_command ninja ninja-build
need_file /usr/include/zlib.h zlib1g-dev
need_file /usr/include/bzlib.h libbz2-dev
need_file /usr/include/lzma.h liblzma-dev
need_file /usr/include/zstd.h libzstd-dev
need_file /usr/include/isa-l/igzip_lib.h libisal-dev
if [ "$purpose" != build ]; then
    for tool in gzip:gzip pigz:pigz bgzip:tabix bzip2:bzip2 pbzip2:pbzip2 lbzip2:lbzip2 \
        xz:xz-utils zstd:zstd igzip:isal; do
        need_command "${tool%%:*}" "${tool##*:}"
    done
fi
if [ "$purpose" != build ] && [ "$purpose" != bench ]; then
    need_file /usr/include/gtest/gtest.h libgtest-dev
    need_command man man-db
    need_command pkg-config pkg-config
    need_command valgrind valgrind
fi
if [ "$purpose" = bench ] || [ "$purpose" = ci ]; then
    need_file /usr/bin/time time
    need_command clang++ clang
    need_file /usr/include/benchmark/benchmark.h libbenchmark-dev
fi
if [ "$purpose" = bench ] || [ "$purpose" = ci ]; then
    need_command rapper raptor2-utils
    need_command serdi serdi
    need_command hyperfine hyperfine
fi
if [ "$purpose" = aarch64 ] || [ "$purpose" = ci ]; then
    need_command aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
    need_command qemu-aarch64 qemu-user
fi
if [ "$purpose" = i686 ] || [ "$purpose" = ci ]; then
    need_command i686-linux-gnu-g++ g++-i686-linux-gnu
fi
if [ "$purpose" = armhf ] || [ "$purpose" = ci ]; then
    need_command arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
    need_command qemu-arm qemu-user
    need_command clang++ clang
fi
if [ "$purpose" = compilers ] || [ "$purpose" = ci ]; then
    need_command g++-11 g++-11
    need_command clang++-13 clang-13
    need_command clang++-14 clang-14
    need_file /usr/lib/llvm-14/include/c++/v1/vector libc++-14-dev
    need_file /usr/lib/llvm-14/lib/libc++abi.so libc++abi-14-dev
fi
if [ "$purpose" = ci ]; then
    need_file "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" libclang-rt-dev
    need_command npm npm
    need_command ccache ccache
fi

if [ ${#missing[@]} -gt 0 ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "setup: missing, and no apt-get here to install them: ${missing[*]}" >&2
        echo "setup: install these (Debian's names) with this system's package manager." >&2
        exit 1
    fi
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "setup: missing: ${missing[*]}; run as root: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "setup: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# zig, the cross compiler for macOS and aarch64_be, comes from npm.
if [ "$purpose" = ci ]; then "$(dirname "$0")/zig.sh" >/dev/null; fi

# The presets need CMake 3.25.
version=$(cmake --version | head -n 1 | awk '{ print $3 }')
if [ "$(printf '%s\n3.25\n' "$version" | sort -V | head -n 1)" != 3.25 ]; then
    echo "setup: CMake $version is older than 3.25, which the presets need" >&2
    exit 1
fi

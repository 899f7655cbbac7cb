#!/usr/bin/env bash
# aarch64 big-endian, which no Debian toolchain targets: compiles every source for it with zig,
# warnings as errors, then checks the NEON masks there under qemu-aarch64_be (and, for the
# check's own sake, under qemu-aarch64 little-endian). zig 0.11 links no big-endian program
# against a C library, nor assembles one into an object of its own, so the check is a
# freestanding program that zig compiles to assembly and its clang and lld build.
#
#   scripts/check_aarch64_be.sh      needs npm (for zig: scripts/zig.sh) and qemu-user
set -euo pipefail
cd "$(dirname "$0")/.."

zig=$(scripts/zig.sh)
work=build/aarch64_be
rm -rf "$work"
mkdir -p "$work"
# The warnings of CMakeLists.txt, its file offsets, and the version that it defines.
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror
    -D_FILE_OFFSET_BITS=64 "-DNQBENCH_VERSION=\"0\"" -Isrc)

for source in $(git ls-files 'src/*.cpp'); do
    "$zig" c++ -target aarch64_be-linux-gnu "${flags[@]}" -S "$source" -o "$work/compiled.s"
done
echo "aarch64_be: $(git ls-files 'src/*.cpp' | wc -l) sources compiled" >&2

status=0
for target in aarch64:aarch64elf aarch64_be:aarch64elfb; do
    arch=${target%%:*}
    program=$work/neon_masks-$arch
    "$zig" c++ -target "$arch-linux-gnu" "${flags[@]}" -ffreestanding -S \
        tests/common/neon_masks.cpp -o "$program.s"
    "$zig" clang -target "$arch-linux-gnu" -c "$program.s" -o "$program.o"
    "$zig" ld.lld -m "${target#*:}" -static -e _start "$program.o" -o "$program"
    echo "== qemu-$arch" >&2
    "qemu-$arch" "$program" || status=1
done
exit $status

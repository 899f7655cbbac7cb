#!/usr/bin/env bash
# Builds the binary for macOS with zig's bundled macOS headers and libraries, warnings as
# errors, each slice as a universal build makes it on either kind of Mac: the slice's own
# architecture and the host's (CMAKE_SYSTEM_PROCESSOR) differ in half of them, so a build that
# took the target from the host would fail there.
#
#   scripts/cross_compile_macos.sh [SLICE ...]     default: arm64 x86_64
#
# needs npm (for zig: scripts/zig.sh). The tests need GoogleTest for macOS and are not built.
set -euo pipefail
cd "$(dirname "$0")/.."

zig=$(scripts/zig.sh)
slices=("$@")
[ ${#slices[@]} -gt 0 ] || slices=(arm64 x86_64)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

for slice in "${slices[@]}"; do
    case "$slice" in
    arm64) target=aarch64-macos cpu=0100000c ;;
    x86_64) target=x86_64-macos cpu=01000007 ;;
    *)
        echo "usage: $0 [arm64|x86_64 ...]" >&2
        exit 2
        ;;
    esac
    for host in arm64 x86_64; do
        dir=build/macos-$slice-on-$host
        rm -rf "$dir"
        mkdir -p "$dir/zig"
        # CMake takes a compiler by its path: one for the target (without the -Wl,-v by which
        # CMake asks the linker for its search paths, which zig's refuses), and zig's archiver.
        printf '#!/bin/sh\nfor a; do shift; [ "$a" = -Wl,-v ] || set -- "$@" "$a"; done\n%s\n' \
            "exec \"$zig\" c++ -target $target \"\$@\"" >"$dir/zig/c++"
        printf '#!/bin/sh\nexec "%s" ar "$@"\n' "$zig" >"$dir/zig/ar"
        printf '#!/bin/sh\nexec "%s" ranlib "$@"\n' "$zig" >"$dir/zig/ranlib"
        chmod +x "$dir/zig/c++" "$dir/zig/ar" "$dir/zig/ranlib"
        echo "== macOS $slice on an $host host" >&2
        cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_SYSTEM_NAME=Darwin \
            -DCMAKE_SYSTEM_PROCESSOR="$host" -DCMAKE_CXX_COMPILER="$PWD/$dir/zig/c++" \
            -DCMAKE_AR="$PWD/$dir/zig/ar" -DCMAKE_RANLIB="$PWD/$dir/zig/ranlib" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DNQBENCH_TESTS=OFF \
            >/dev/null
        cmake --build "$dir"
        # A 64-bit Mach-O header, and the slice's processor type in it.
        header=$(od -An -tx4 -N8 "$dir/nqbench" | tr -s ' ')
        if [ "$header" != " feedfacf $cpu" ]; then
            echo "macOS $slice: $dir/nqbench is no Mach-O $slice executable:$header" >&2
            exit 1
        fi
    done
done
echo "macOS: ${slices[*]}: built with no diagnostic" >&2

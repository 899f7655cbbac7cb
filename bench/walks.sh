#!/usr/bin/env bash
# Measures what each of the passes' optional walks gains: builds the release binary from the
# working tree as it stands and once more with one walk switched off (the table below), for each
# level that runs the walk (x86-64 fixed to scalar, SSE2 or AVX2; i686 fixed to scalar or SSE2,
# where Debian's i686 cross g++ is installed), with g++ and with clang++ where there is one; then
# runs each pair on each generated shape (the dump, short lines, CR LF, long lines), the build
# without the walk right after the build with it, round after round, and gives the median of the
# ratios of their wall times with their spread (lowest to highest), and, where valgrind is
# installed, the ratio of their instruction counts (cachegrind, the whole process). A ratio above
# 1 is what the walk gains. A ratio whose pairs' shorter run took less than 100 ms is marked as
# noise, as in the other scripts, with the size to time instead under the table.
#
#   bench/walks.sh [BYTES [ROUNDS]]     defaults: 48M a shape, 11 rounds
#   bench/walks.sh --check              checks the table's texts against the tree, builds nothing
#
# Each row of the table replaces one piece of text, which must occur exactly once in its file, as
# in scripts/mutations.txt: a row whose text has moved fails the run. With NQBENCH_WALKS_LIBC_SCALAR
# set, every run asks glibc for its scans without SSE2 and later extensions (GLIBC_TUNABLES), as on
# the processors that run the i686 scalar level.
set -euo pipefail
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

usage() { echo "usage: bench/walks.sh [--check | BYTES [ROUNDS]] (defaults: 48M, 11 rounds)"; }
case ${1:-} in --help | -h) usage; exit 0 ;; esac
check=
if [ "${1:-}" = --check ]; then
    [ $# -eq 1 ] || { usage >&2; exit 2; }
    check=1
    shift
fi
work=build/bench-walks
# shellcheck source=bench/common.sh
. bench/common.sh
[ -n "$check" ] || size_and_rounds 48M 11 "$@"

if [ -n "${NQBENCH_WALKS_LIBC_SCALAR:-}" ]; then
    export GLIBC_TUNABLES=glibc.cpu.hwcaps=-SSE2,-SSSE3,-SSE4_1,-SSE4_2,-AVX,-AVX2,-AVX512F,-AVX512BW,-AVX512VL,-EVEX,-BMI1,-BMI2,-ERMS,-FSRM
fi

# name|builds (target:level ...)|pass|file|text with the walk|text without it
walks=(
    "pairs|x86-64:scalar x86-64:sse2 x86-64:avx2 i686:sse2|full|src/passes/full_lines.h|    int found[2];
    parse_two_lines_with(|    parse_one(sa, a, n);
    parse_one(sb, b, n);
    return;
    int found[2];
    parse_two_lines_with("
    "short-line-windows|x86-64:avx2|full|src/passes/level_avx2.cpp|parse_whole_lines<padded_avx2_scans, window_avx2_at, window_bytes>(src, t);|parse_whole_lines<padded_avx2_scans>(src, t);"
    "unmapped-lines|i686:scalar|full|src/passes/level_scalar.cpp|constexpr bool maps_breaks = sizeof(swar_word) == 8;|constexpr bool maps_breaks = true;"
    "mapped-lines|x86-64:scalar|full|src/passes/level_scalar.cpp|constexpr bool maps_breaks = sizeof(swar_word) == 8;|constexpr bool maps_breaks = false;"
    "mask-walk-sse2|x86-64:sse2 i686:sse2|fast|src/passes/level_blocks16.h|.walk_fast = walk_fast<mark, level>,|.walk_fast = walk_fast_by_chunks<level>,"
    "mask-walk-avx2|x86-64:avx2|fast|src/passes/level_avx2.cpp|.walk_fast = walk_fast<mark_block_avx2, simd_level::avx2>,|.walk_fast = walk_fast_by_chunks<simd_level::avx2>,"
    "chunk-walk|x86-64:scalar i686:scalar|fast|src/passes/level_scalar.cpp|.walk_fast = walk_fast_by_chunks<simd_level::scalar>,|.walk_fast = walk_fast<mark_block_swar, simd_level::scalar>,"
)
shapes=(dump short crlf long)

# Counts where each row's text occurs in its file: exactly once, or the row has gone stale.
check_rows() {
    local row n file from stale=0
    for row in "${walks[@]}"; do
        IFS='|' read -r -d '' n _ _ file from _ <<<"$row" || true
        [ -f "$file" ] &&
            FROM=$from perl -0ne 'my $n = () = /\Q$ENV{FROM}\E/g; exit($n == 1 ? 0 : 1)' "$file" ||
            { echo "bench/walks.sh: row $n: its text does not occur once in $file" >&2; stale=1; }
    done
    return $stale
}
if [ -n "$check" ]; then
    check_rows
    exit
fi
check_rows
mkdir -p "$work"

compilers=(g++)
command -v clang++ >/dev/null 2>&1 && compilers+=(clang++)
targets=(x86-64)
command -v i686-linux-gnu-g++ >/dev/null 2>&1 && targets+=(i686)
[ "$(uname -m)" = x86_64 ] || { echo "bench/walks.sh: the levels it fixes are x86's" >&2; exit 2; }

# A copy of the working tree, with the walk named switched off ("" for none).
copy_sources() {
    local name=$1 dir=$work/src/${1:-with-every-walk}
    rm -rf "$dir"
    mkdir -p "$dir"
    tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$dir"
    [ -z "$name" ] && return
    local row
    for row in "${walks[@]}"; do
        IFS='|' read -r -d '' n _ _ file from to <<<"$row" || true
        [ "$n" = "$name" ] || continue
        FROM=$from TO=${to%$'\n'} perl -0pi -e '
            my $n = () = /\Q$ENV{FROM}\E/g;
            die "walks.sh: the text to replace occurs $n times\n" unless $n == 1;
            s/\Q$ENV{FROM}\E/$ENV{TO}/' "$dir/$file" || { echo "in row $n, $file" >&2; exit 1; }
    done
}

# Builds nqbench from a copy for one compiler, target and level; prints the binary's path.
build_one() {
    local src=$1 compiler=$2 target=$3 level=$4
    local dir
    dir=$work/build/$(basename "$src")-$compiler-$target-$level
    local args=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DNQBENCH_TESTS=OFF -DNQBENCH_FORCE_LEVEL="$level")
    if [ "$target" = i686 ]; then
        if [ "$compiler" = g++ ]; then
            args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-linux-gnu.cmake")
        else
            # clang's own x86 back end, with the cross g++'s headers and libraries.
            cat >"$work/i686-clang.cmake" <<EOF
include($PWD/cmake/i686-linux-gnu.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
EOF
            args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/$work/i686-clang.cmake")
        fi
    else
        args+=(-DCMAKE_CXX_COMPILER="$compiler")
    fi
    mkdir -p "$dir"
    { cmake -S "$src" -B "$dir" "${args[@]}" && cmake --build "$dir" --target nqbench; } >"$dir.log" 2>&1 ||
        { echo "bench/walks.sh: the build failed, see $dir.log" >&2; exit 1; }
    echo "$dir/nqbench"
}

seconds() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

instructions() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
}

echo "Building the generator and the shapes ($bytes a shape) ..." >&2
cmake --preset release >/dev/null
cmake --build --preset release --target nqbench-generate >/dev/null
for shape in "${shapes[@]}"; do
    build/release/nqbench-generate --shape="$shape" "$bytes" >"$work/$shape.nq"
done

copy_sources ""
declare -A built
echo "## What each walk gains: the time without it over the time with it"
echo
echo "$(cpu_name); $bytes a shape, $rounds pairs a row; median (lowest-highest) of the pairs' wall-time ratios${GLIBC_TUNABLES:+; the C library scans without SSE2}"
echo
echo "| walk | build | pass | shape | time without / with | instructions without / with |"
echo "|---|---|---|---|---:|---:|"
for row in "${walks[@]}"; do
    IFS='|' read -r -d '' name builds pass _ <<<"$row" || true
    copy_sources "$name"
    for compiler in "${compilers[@]}"; do
        for b in $builds; do
            target=${b%%:*} level=${b#*:}
            [[ " ${targets[*]} " == *" $target "* ]] || continue
            key=$compiler-$target-$level
            [ -n "${built[$key]:-}" ] || built[$key]=$(build_one "$work/src/with-every-walk" "$compiler" "$target" "$level")
            with=${built[$key]}
            without=$(build_one "$work/src/$name" "$compiler" "$target" "$level")
            for shape in "${shapes[@]}"; do
                file=$work/$shape.nq
                : >"$work/pairs"
                for ((r = 0; r < rounds; r++)); do
                    echo "$(seconds "$with" "$file" "$pass") $(seconds "$without" "$file" "$pass")" >>"$work/pairs"
                done
                med=$(awk '{ print $2 / $1 }' "$work/pairs" | median)
                range=$(awk '{ print $2 / $1 }' "$work/pairs" | spread)
                shortest=$(awk '{ print $1 < $2 ? $1 : $2 }' "$work/pairs" | median)
                mark=""
                if is_noise "$shortest"; then
                    mark=" (noise)"
                    if [ -z "${noise_run:-}" ] || less "$shortest" "$noise_run"; then
                        noise_run=$shortest noise_file=$file
                    fi
                fi
                ir=n/a
                if command -v valgrind >/dev/null 2>&1; then
                    ir=$(awk -v a="$(instructions "$with" "$file" "$pass")" \
                        -v b="$(instructions "$without" "$file" "$pass")" 'BEGIN { printf "%.3f×", b / a }')
                fi
                printf '| %s | %s %s %s | %s | %s | %.3f×%s (%s) | %s |\n' "$name" "$compiler" "$target" \
                    "$level" "$pass" "$shape" "$med" "$mark" "$range" "$ir"
            done
        done
    done
done
if [ -n "${noise_run:-}" ]; then
    echo
    noise_footnote "$noise_run" "$(bytes_of "$noise_file")"
fi

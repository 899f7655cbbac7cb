#!/usr/bin/env bash
# Times both passes of the release build on a file of the user's own, against `wc -l` and `cat`
# on the same file and the peers that are installed (`rapper -c`, `serdi`), round after round,
# each command right after a run of `wc -l`: each command's median wall time, the median of its
# ratios to that run and their spread (lowest to highest), and its median peak memory. A peer
# that fails, or counts other statements than the full parse, is named and not timed, and the
# script then exits 1. A ratio whose runs took less than 100 ms is marked as noise, with the size
# of file to time instead.
#
#   bench/file.sh FILE [ROUNDS]     default: 7 rounds
#
# With NQBENCH_BENCH_BUILD set to a build directory, its nqbench is timed, and nothing is
# installed or built.
set -euo pipefail

usage() { echo "usage: bench/file.sh FILE [ROUNDS]     (default: 7 rounds)"; }
case ${1:-} in
--help | -h) usage; exit 0 ;;
"" | -*) usage >&2; exit 2 ;;
esac
if [ $# -gt 2 ] || { [ $# -eq 2 ] && ! [[ $2 =~ ^[1-9][0-9]*$ ]]; }; then usage >&2; exit 2; fi
if ! [ -f "$1" ] || ! [ -r "$1" ]; then echo "bench/file.sh: $1 is not a readable file" >&2; exit 2; fi
case $1 in /*) data=$1 ;; *) data=$PWD/$1 ;; esac
rounds=${2:-7}
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac
# The commands are split at blanks, so the file is timed through a link of a plain name.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$data" "$work/input"
input=$work/input
# shellcheck source=bench/common.sh
. bench/common.sh

if [ -n "${NQBENCH_BENCH_BUILD:-}" ]; then
    bin=$NQBENCH_BENCH_BUILD/nqbench
else
    scripts/setup.sh build
    cmake --workflow --preset release >/dev/null
    bin=build/release/nqbench
fi

cat "$input" >/dev/null  # warm the page cache
names=("wc -l" "cat" "nqbench, fast count" "nqbench full")
commands=("wc -l $input" "cat $input" "$bin $input" "$bin $input full")
missing=()
command -v rapper >/dev/null && { names+=("rapper -c"); commands+=("rapper -c -i nquads $input"); } ||
    missing+=("rapper (Debian: raptor2-utils)")
command -v serdi >/dev/null && { names+=("serdi"); commands+=("serdi -i nquads -o nquads $input"); } ||
    missing+=("serdi (Debian: serdi)")
want=$("$bin" "$input" full 2>/dev/null | sed -n 's/^  三元组数: //p')
check_commands "$want"
: >"$work/failures"
rows=$(measure)

machine_line "$bin"
echo "Compiler: $("$bin" --version 2>&1 >/dev/null | sed -n 's/^编译器: //p')"
echo "Input: $data, $(mib "$input") MiB, $(wc -l <"$input") lines, $want statements (nqbench full); warm page cache; $rounds rounds."
if [ ${#missing[@]} -gt 0 ]; then echo "Not installed, so not measured: ${missing[*]}."; fi
if [ -n "$peak_note" ]; then echo "Note: $peak_note."; fi
echo
echo "| command | median wall time | × wc -l (median of pairs) | peak memory | spread of × wc -l |"
echo "|---|---:|---:|---:|---:|"
shortest=""
while read -r i wall ratio peak range short; do
    row "${names[i]}" "$wall" "$ratio" "$peak" "$range" "$short"
    if [ "$i" -gt 0 ] && is_noise "$short" && { [ -z "$shortest" ] || less "$short" "$shortest"; }; then
        shortest=$short
    fi
done <<<"$rows"
if [ -n "$shortest" ]; then echo; noise_footnote "$shortest" "$(bytes_of "$input")"; fi
while read -r i; do failed+=("${names[i]} (failed in a timed round)"); done < <(sort -u "$work/failures")
if [ ${#failed[@]} -gt 0 ]; then
    echo
    printf 'Failed, so not measured: %s\n' "${failed[@]}" >&2
    exit 1
fi

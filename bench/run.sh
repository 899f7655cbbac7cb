#!/usr/bin/env bash
# Builds the release binary with each compiler installed (g++, and clang++ when there is one),
# generates N-Quads, and times both passes of each build against `wc -l` and `cat` on the same
# file, and `rapper -c` and `serdi`, round after round, each command right after a run of
# `wc -l`. Then it does the same on each shape of input that the generator makes (the dump
# itself, a zero byte every 64 KiB, CR LF line ends, long geometry literals, short lines), each
# against `wc -l` on its own file, so that no shape falls off a cliff unseen.
#
# The tables give each command's median wall time, the median of its ratios to the `wc -l` run
# before it, and its median peak resident memory; the lines above them name the machine and the
# compilers. With gnuplot installed it also draws the first table's ratios to
# build/bench-run/performance.svg; --update-chart writes the chart to docs/performance.svg, the
# README's, instead, and fails at once when gnuplot is missing.
#
#   bench/run.sh [--update-chart] [BYTES [ROUNDS [SHAPE_BYTES]]]
#
#   defaults: 1 GiB, 7 rounds, 1 GiB a shape; BYTES and SHAPE_BYTES as the generator takes them
#
# Every ratio has its spread beside it, lowest to highest over the rounds; one whose runs took
# less than 100 ms is marked as noise, with the size to time instead. With NQBENCH_BENCH_BUILD
# set to a build directory, its nqbench and nqbench-generate are the one build timed, and nothing
# is installed or built.
set -euo pipefail

usage() {
    echo "usage: bench/run.sh [--update-chart] [BYTES [ROUNDS [SHAPE_BYTES]]]" \
        "(defaults: 1G, 7 rounds, 1G a shape; sizes as 512M or 2G)"
}
chart_dir=build/bench-run
update_chart=false
sizes=()
for arg in "$@"; do
    case $arg in
    --update-chart) update_chart=true ;;
    --help | -h) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) sizes+=("$arg") ;;
    esac
done
if [ ${#sizes[@]} -gt 3 ] || { [ ${#sizes[@]} -ge 1 ] && ! [[ ${sizes[0]} =~ ^[0-9]+[KkMmGg]?$ ]]; } ||
    { [ ${#sizes[@]} -ge 2 ] && ! [[ ${sizes[1]} =~ ^[1-9][0-9]*$ ]]; } ||
    { [ ${#sizes[@]} -ge 3 ] && ! [[ ${sizes[2]} =~ ^[0-9]+[KkMmGg]?$ ]]; }; then
    usage >&2
    exit 2
fi
if $update_chart; then
    if ! command -v gnuplot >/dev/null 2>&1; then
        echo "bench/run.sh: --update-chart draws the chart with gnuplot, which is not installed" \
            "(Debian: apt-get install gnuplot-nox)" >&2
        exit 2
    fi
    chart_dir=docs
fi
bytes=${sizes[0]:-1G}
rounds=${sizes[1]:-7}
shape_bytes=${sizes[2]:-1G}
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

# Each build: the compiler's name for the tables, and its directory.
compilers=()
dirs=()
if [ -n "${NQBENCH_BENCH_BUILD:-}" ]; then
    compilers=("$("$NQBENCH_BENCH_BUILD/nqbench" --version 2>&1 >/dev/null | sed -n 's/^编译器: \([^ ]*\).*/\1/p')")
    dirs=("$NQBENCH_BENCH_BUILD")
else
    scripts/setup.sh bench
    compilers=(g++)
    if command -v clang++ >/dev/null 2>&1; then compilers+=(clang++); fi
    for cxx in "${compilers[@]}"; do
        cmake --preset release -B "build/bench-run/$cxx" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
        cmake --build "build/bench-run/$cxx" >/dev/null
        dirs+=("build/bench-run/$cxx")
    done
fi
generate="${dirs[0]}/nqbench-generate"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
"$generate" "$bytes" >"$data"

# shellcheck source=bench/common.sh
. bench/common.sh

cat "$data" >/dev/null  # warm the page cache
names=("wc -l" "cat")
labels=("wc -l" "cat")  # the chart's, shorter
commands=("wc -l $data" "cat $data")
for b in "${!compilers[@]}"; do
    cxx=${compilers[b]}
    names+=("nqbench, fast count ($cxx)" "nqbench full ($cxx)")
    labels+=("fast ($cxx)" "full ($cxx)")
    commands+=("${dirs[b]}/nqbench $data" "${dirs[b]}/nqbench $data full")
done
missing=()
# A peer, when its program is installed: name, Debian package, command.
add_peer() {
    if command -v "${3%% *}" >/dev/null; then
        names+=("$1")
        labels+=("$1")
        commands+=("$3")
    else
        missing+=("${3%% *} (Debian: $2)")
    fi
}
add_peer "rapper -c" raptor2-utils "rapper -c -i nquads $data"
add_peer serdi serdi "serdi -i nquads -o nquads $data"
check_commands "$("${dirs[0]}/nqbench" "$data" full 2>/dev/null | sed -n 's/^  三元组数: //p')"
: >"$work/failures"
main_rows=$(measure)

machine_line "${dirs[0]}/nqbench"
if [ -n "${NQBENCH_BENCH_BUILD:-}" ]; then
    echo "Compiler: $("${dirs[0]}/nqbench" --version 2>&1 >/dev/null | sed -n 's/^编译器: //p')"
else
    for cxx in "${compilers[@]}"; do echo "Compiler: $("$cxx" --version | head -n 1)"; done
fi
echo "Input: $(mib "$data") MiB of generated N-Quads, $(wc -l <"$data") lines; warm page cache; $rounds rounds."
if [ ${#missing[@]} -gt 0 ]; then echo "Not installed, so not measured: ${missing[*]}."; fi
if [ ${#failed[@]} -gt 0 ]; then echo "Failed, so not measured: ${failed[*]}."; fi
if [ -n "$peak_note" ]; then echo "Note: $peak_note."; fi
echo
echo "| command | median wall time | × wc -l (median of pairs) | peak memory | spread of × wc -l |"
echo "|---|---:|---:|---:|---:|"
# The shortest run of the rows marked as noise, for the note under the table.
shortest=""
note_noise() {
    if [ "$1" -gt 0 ] && is_noise "$2" && { [ -z "$shortest" ] || less "$2" "$shortest"; }; then
        shortest=$2
    fi
}
while read -r i wall ratio peak range short; do
    row "${names[i]}" "$wall" "$ratio" "$peak" "$range" "$short"
    note_noise "$i" "$short"
done <<<"$main_rows"
if [ -n "$shortest" ]; then echo; noise_footnote "$shortest" "$(bytes_of "$data")"; fi

echo
echo "Shapes: $shape_bytes of each, \`wc -l\` on the same file; $rounds rounds."
echo
echo "| shape | command | median wall time | × wc -l (median of pairs) | peak memory | spread of × wc -l |"
echo "|---|---|---:|---:|---:|---:|"
shortest=""
for shape in dump zeros crlf long short; do
    file="$work/$shape.nq"
    "$generate" --shape="$shape" "$shape_bytes" >"$file"
    cat "$file" >/dev/null
    names=("wc -l")
    commands=("wc -l $file")
    for b in "${!compilers[@]}"; do
        names+=("fast count (${compilers[b]})" "full (${compilers[b]})")
        commands+=("${dirs[b]}/nqbench $file" "${dirs[b]}/nqbench $file full")
    done
    while read -r i wall ratio peak range short; do
        [ "$i" -eq 0 ] && continue
        row "$shape | ${names[i]}" "$wall" "$ratio" "$peak" "$range" "$short"
        note_noise "$i" "$short"
    done <<<"$(measure)"
    shape_size=$(bytes_of "$file")  # about shape_bytes, as every shape's
    rm -f "$file"
done
if [ -n "$shortest" ]; then echo; noise_footnote "$shortest" "$shape_size"; fi

if command -v gnuplot >/dev/null; then
    mkdir -p "$chart_dir"
    while read -r i wall ratio peak range short; do
        awk -v name="${labels[i]}" -v r="$ratio" 'BEGIN { printf "\"%s\" %.2f\n", name, r }'
    done <<<"$main_rows" >"$work/chart"
    gnuplot <<PLOT
set terminal svg size 1000,360 font "sans,12" background "white"
set output "$chart_dir/performance.svg"
set title "Wall time on $(mib "$data") MiB of N-Quads, relative to wc -l (lower is better)"
set style data histogram
set style histogram gap 1
set style fill solid 0.8 border -1
set logscale y
set yrange [0.5:*]
set ylabel "× wc -l"
set grid ytics
set xtics noenhanced nomirror font ",11"
unset key
plot "$work/chart" using 2:xtic(1) linecolor rgb "#3a7ca5", "" using 0:2:(sprintf("%.2f×", \$2)) with labels offset 0,0.7 notitle
PLOT
    echo
    echo "Chart: $chart_dir/performance.svg"
fi

# A command that failed in a timed round (a peer that failed its check was never timed).
if [ -s "$work/failures" ]; then
    echo "bench/run.sh: a command failed in a timed round; its figures do not stand" >&2
fi
if [ ${#failed[@]} -gt 0 ] || [ -s "$work/failures" ]; then exit 1; fi

#!/usr/bin/env bash
# Builds the release binary and the generator, generates N-Quads, and times both passes against
# `wc -l` and `cat` on the same file (and `rapper -c` and `serdi` when they are installed),
# round after round, each right after a run of `wc -l`. The table gives each command's median
# wall time, the median of its ratios to the `wc -l` run before it, and its median peak resident
# memory. With gnuplot installed it also draws the ratios to build/bench-run/performance.svg;
# --update-chart writes the chart to docs/performance.svg, the README's, instead.
#
#   bench/run.sh [--update-chart] [BYTES [ROUNDS]]     defaults: 1 GiB, 7 rounds
set -euo pipefail
cd "$(dirname "$0")/.."

chart_dir=build/bench-run
if [ "${1:-}" = --update-chart ]; then
    chart_dir=docs
    shift
fi
bytes=${1:-1073741824}
rounds=${2:-7}

scripts/setup.sh bench
cmake --workflow --preset release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
build/release/nqbench-generate "$bytes" >"$data"
cat "$data" >/dev/null  # warm the page cache

names=()
commands=()
add() {
    names+=("$1")
    commands+=("$2")
}
add "wc -l" "wc -l $data"
add "cat" "cat $data"
add "nqbench (fast count)" "build/release/nqbench $data"
add "nqbench full" "build/release/nqbench $data full"
if command -v rapper >/dev/null; then add "rapper -c" "rapper -q -c -i nquads $data"; fi
if command -v serdi >/dev/null; then add "serdi" "serdi -i nquads -o nquads $data"; fi

: >"$work/runs"
: >"$work/ratios"
# Runs one command; appends "index wall-seconds peak-KiB" to the runs file.
timed() {
    local i=$1 start end
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086  # the command is split into its words on purpose
    /usr/bin/time -f %M -o "$work/peak" ${commands[i]} >/dev/null 2>&1
    end=$EPOCHREALTIME
    echo "$i $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') $(cat "$work/peak")" >>"$work/runs"
}
# Each command runs right after a run of `wc -l`, and its ratio is taken to that run, so that a
# machine whose speed drifts, or a command that leaves the caches cold, skews no ratio.
for ((round = 0; round < rounds; round++)); do
    for i in "${!commands[@]}"; do
        timed 0
        base=$(tail -n 1 "$work/runs" | cut -d' ' -f2)
        [ "$i" -eq 0 ] && continue
        timed "$i"
        echo "$i $(tail -n 1 "$work/runs" | awk -v b="$base" '{ print $2 / b }')" >>"$work/ratios"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rows=$(for i in "${!commands[@]}"; do
    wall=$(awk -v i="$i" '$1 == i { print $2 }' "$work/runs" | median)
    peak=$(awk -v i="$i" '$1 == i { print $3 }' "$work/runs" | median)
    ratio=1
    [ "$i" -gt 0 ] && ratio=$(awk -v i="$i" '$1 == i { print $2 }' "$work/ratios" | median)
    echo "$i $wall $ratio $peak"
done)

machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, $(uname -sr)"
input_mib=$(awk -v b="$(stat -c %s "$data")" 'BEGIN { printf "%.0f", b / 1048576 }')
lines=$(wc -l <"$data")
echo "Input: ${input_mib} MiB of generated N-Quads, $lines lines; warm page cache; $rounds rounds."
echo "Machine: $machine"
echo
echo "| command | median wall time | × wc -l (median of pairs) | peak memory |"
echo "|---|---:|---:|---:|"
while read -r i wall ratio peak; do
    awk -v name="${names[i]}" -v w="$wall" -v r="$ratio" -v p="$peak" \
        'BEGIN { printf "| %s | %.3f s | %.2f× | %.1f MiB |\n", name, w, r, p / 1024 }'
done <<<"$rows"

if command -v gnuplot >/dev/null; then
    mkdir -p "$chart_dir"
    while read -r i wall ratio peak; do
        awk -v name="${names[i]}" -v r="$ratio" 'BEGIN { printf "\"%s\" %.3f\n", name, r }'
    done <<<"$rows" >"$work/chart"
    gnuplot <<PLOT
set terminal svg size 900,360 font "sans,12" background "white"
set output "$chart_dir/performance.svg"
set title "Wall time on ${input_mib} MiB of N-Quads, relative to wc -l (lower is better)"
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

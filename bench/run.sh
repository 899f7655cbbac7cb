#!/usr/bin/env bash
# Builds the release binary and the generator, generates N-Quads, and times both passes against
# `wc -l` and `cat` on the same file (and `rapper -c` and `serdi` when they are installed): the
# commands run in turn, round after round, and the table gives each one's median wall time, its
# ratio to the median of `wc -l`, and its peak resident memory. With gnuplot installed it also
# draws the ratios to docs/performance.svg.
#
#   bench/run.sh [BYTES [ROUNDS]]     defaults: 1 GiB, 7 rounds
set -euo pipefail
cd "$(dirname "$0")/.."

bytes=${1:-1073741824}
rounds=${2:-7}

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
for ((round = 0; round < rounds; round++)); do
    for i in "${!commands[@]}"; do
        start=$EPOCHREALTIME
        # shellcheck disable=SC2086  # the command is split into its words on purpose
        /usr/bin/time -f %M -o "$work/peak" ${commands[i]} >/dev/null 2>&1
        end=$EPOCHREALTIME
        echo "$i $start $end $(cat "$work/peak")" >>"$work/runs"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
medians=$(for i in "${!commands[@]}"; do
    wall=$(awk -v i="$i" '$1 == i { print $3 - $2 }' "$work/runs" | median)
    peak=$(awk -v i="$i" '$1 == i { print $4 }' "$work/runs" | median)
    echo "$i $wall $peak"
done)

machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, $(uname -sr)"
input_mib=$(awk -v b="$(stat -c %s "$data")" 'BEGIN { printf "%.0f", b / 1048576 }')
lines=$(wc -l <"$data")
echo "Input: ${input_mib} MiB of generated N-Quads, $lines lines; warm page cache; $rounds rounds."
echo "Machine: $machine"
echo
echo "| command | median wall time | × wc -l | peak memory |"
echo "|---|---:|---:|---:|"
base=$(echo "$medians" | awk '$1 == 0 { print $2 }')
while read -r i wall peak; do
    awk -v name="${names[i]}" -v w="$wall" -v b="$base" -v p="$peak" \
        'BEGIN { printf "| %s | %.3f s | %.2f× | %.1f MiB |\n", name, w, w / b, p / 1024 }'
done <<<"$medians"

if command -v gnuplot >/dev/null; then
    mkdir -p docs
    while read -r i wall peak; do
        awk -v name="${names[i]}" -v w="$wall" -v b="$base" 'BEGIN { printf "\"%s\" %.3f\n", name, w / b }'
    done <<<"$medians" >"$work/ratios"
    gnuplot <<PLOT
set terminal svg size 760,360 font "sans,12" background "white"
set output "docs/performance.svg"
set title "Wall time on ${input_mib} MiB of N-Quads, relative to wc -l (lower is better)"
set style data histogram
set style fill solid 0.8 border -1
set boxwidth 0.7
set logscale y
set yrange [0.5:*]
set ylabel "× wc -l"
set grid ytics
set xtics rotate by -20 noenhanced
unset key
plot "$work/ratios" using 2:xtic(1) linecolor rgb "#3a7ca5", "" using 0:2:(sprintf("%.2f×", \$2)) with labels offset 0,0.7 notitle
PLOT
    echo
    echo "Chart: docs/performance.svg"
fi

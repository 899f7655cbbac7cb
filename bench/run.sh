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
#   defaults: 1 GiB, 7 rounds, 256 MiB a shape; BYTES and SHAPE_BYTES as the generator takes them
set -euo pipefail

chart_dir=build/bench-run
if [ "${1:-}" = --update-chart ]; then
    if ! command -v gnuplot >/dev/null 2>&1; then
        echo "bench/run.sh: --update-chart draws the chart with gnuplot, which is not installed" \
            "(Debian: apt-get install gnuplot-nox)" >&2
        exit 2
    fi
    chart_dir=docs
    shift
fi
bytes=${1:-1G}
rounds=${2:-7}
shape_bytes=${3:-256M}
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

scripts/setup.sh bench
compilers=(g++)
if command -v clang++ >/dev/null 2>&1; then compilers+=(clang++); fi
for cxx in "${compilers[@]}"; do
    cmake --preset release -B "build/bench-run/$cxx" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
    cmake --build "build/bench-run/$cxx" >/dev/null
done
generate="build/bench-run/${compilers[0]}/nqbench-generate"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
"$generate" "$bytes" >"$data"

# Runs one command; appends "index wall-seconds peak-KiB" to the runs file.
timed() {
    local i=$1 start end
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086  # the command is split into its words on purpose
    /usr/bin/time -f %M -o "$work/peak" ${commands[i]} >/dev/null 2>&1
    end=$EPOCHREALTIME
    echo "$i $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') $(cat "$work/peak")" >>"$work/runs"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Times every command after the first, `wc -l` on the same file, round after round, each right
# after a run of it, and takes each ratio to that run, so that a machine whose speed drifts, or a
# command that leaves the caches cold, skews no ratio. Prints "index wall ratio peak" a command.
measure() {
    : >"$work/runs"
    : >"$work/ratios"
    local round i base
    for ((round = 0; round < rounds; round++)); do
        for i in "${!commands[@]}"; do
            timed 0
            base=$(tail -n 1 "$work/runs" | cut -d' ' -f2)
            [ "$i" -eq 0 ] && continue
            timed "$i"
            echo "$i $(tail -n 1 "$work/runs" | awk -v b="$base" '{ print $2 / b }')" >>"$work/ratios"
        done
    done
    local wall peak ratio
    for i in "${!commands[@]}"; do
        wall=$(awk -v i="$i" '$1 == i { print $2 }' "$work/runs" | median)
        peak=$(awk -v i="$i" '$1 == i { print $3 }' "$work/runs" | median)
        ratio=1
        [ "$i" -gt 0 ] && ratio=$(awk -v i="$i" '$1 == i { print $2 }' "$work/ratios" | median)
        echo "$i $wall $ratio $peak"
    done
}

row() {
    awk -v name="$1" -v w="$2" -v r="$3" -v p="$4" \
        'BEGIN { printf "| %s | %.3f s | %.2f× | %.1f MiB |\n", name, w, r, p / 1024 }'
}

mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", b / 1048576 }'; }

cat "$data" >/dev/null  # warm the page cache
names=("wc -l" "cat")
labels=("wc -l" "cat")  # the chart's, shorter
commands=("wc -l $data" "cat $data")
for cxx in "${compilers[@]}"; do
    names+=("nqbench, fast count ($cxx)" "nqbench full ($cxx)")
    labels+=("fast ($cxx)" "full ($cxx)")
    commands+=("build/bench-run/$cxx/nqbench $data" "build/bench-run/$cxx/nqbench $data full")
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
add_peer "rapper -c" raptor2-utils "rapper -q -c -i nquads $data"
add_peer serdi serdi "serdi -i nquads -o nquads $data"
main_rows=$(measure)

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc --all) cores, $(uname -sr)"
for cxx in "${compilers[@]}"; do echo "Compiler: $("$cxx" --version | head -n 1)"; done
echo "Input: $(mib "$data") MiB of generated N-Quads, $(wc -l <"$data") lines; warm page cache; $rounds rounds."
if [ ${#missing[@]} -gt 0 ]; then echo "Not installed, so not measured: ${missing[*]}."; fi
echo
echo "| command | median wall time | × wc -l (median of pairs) | peak memory |"
echo "|---|---:|---:|---:|"
while read -r i wall ratio peak; do row "${names[i]}" "$wall" "$ratio" "$peak"; done <<<"$main_rows"


echo
echo "Shapes: $shape_bytes of each, \`wc -l\` on the same file; $rounds rounds."
echo
echo "| shape | command | median wall time | × wc -l (median of pairs) | peak memory |"
echo "|---|---|---:|---:|---:|"
for shape in dump zeros crlf long short; do
    file="$work/$shape.nq"
    "$generate" --shape="$shape" "$shape_bytes" >"$file"
    cat "$file" >/dev/null
    names=("wc -l")
    commands=("wc -l $file")
    for cxx in "${compilers[@]}"; do
        names+=("fast count ($cxx)" "full ($cxx)")
        commands+=("build/bench-run/$cxx/nqbench $file" "build/bench-run/$cxx/nqbench $file full")
    done
    while read -r i wall ratio peak; do
        [ "$i" -eq 0 ] && continue
        row "$shape | ${names[i]}" "$wall" "$ratio" "$peak"
    done <<<"$(measure)"
    rm -f "$file"
done

if command -v gnuplot >/dev/null; then
    mkdir -p "$chart_dir"
    while read -r i wall ratio peak; do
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

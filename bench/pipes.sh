#!/usr/bin/env bash
# What the reported time covers when the input comes through a pipe: the program's own
# "解析时间" figure, in ms, for each pass, reading a generated file directly, from `cat FILE |` on
# /dev/stdin, from a process substitution that decompresses a gzip copy, and from a FIFO that
# `cat` feeds; and, with taskset, from `cat` on the same processor as nqbench and on another
# one. Round after round, each route's run comes right after a run on the regular file, and
# its ratio is taken to that run: the table gives the median time, the median ratio and the
# ratios' spread (lowest to highest). Through a pipe, the kernel's copies out of it are this
# process's processor time too, and they cost most when the writer runs on another processor,
# whose cache holds the bytes just written.
#
#   bench/pipes.sh [BYTES [ROUNDS]]     defaults: 1G, 5 rounds; BYTES as the generator takes it
#
# With NQBENCH_BENCH_BUILD set to a build directory, its nqbench and nqbench-generate are used,
# and nothing is installed or built.
set -euo pipefail

usage() { echo "usage: bench/pipes.sh [BYTES [ROUNDS]]     (defaults: 1G, 5 rounds; sizes as 512M or 2G)"; }
case ${1:-} in
--help | -h) usage; exit 0 ;;
-*) usage >&2; exit 2 ;;
esac
if [ $# -gt 2 ] || { [ $# -ge 1 ] && ! [[ $1 =~ ^[0-9]+[KkMmGg]?$ ]]; } ||
    { [ $# -ge 2 ] && ! [[ $2 =~ ^[1-9][0-9]*$ ]]; }; then
    usage >&2
    exit 2
fi
bytes=${1:-1G}
rounds=${2:-5}
cd "$(dirname "$0")/.."

if [ -n "${NQBENCH_BENCH_BUILD:-}" ]; then
    build=$NQBENCH_BENCH_BUILD
else
    scripts/setup.sh build
    cmake --workflow --preset release >/dev/null
    build=build/release
fi
bin=$build/nqbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
"$build/nqbench-generate" "$bytes" >"$data"
gzip -1 -c "$data" >"$data.gz"
mkfifo "$work/fifo"
cat "$data" "$data.gz" >/dev/null  # warm the page cache

# shellcheck source=bench/common.sh
. bench/common.sh

routes=(file cat gzip fifo)
# Two processors to pin to: the first two this process may run on.
pinned=()
if command -v taskset >/dev/null 2>&1; then
    read -r -a pinned < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -n 2 | tr '\n' ' ') || true
    routes+=(same)
    [ ${#pinned[@]} -ge 2 ] && routes+=(apart)
fi

# Prints the reported milliseconds of one run; what nqbench notes on standard error stays out.
reported() {
    local route=$1 mode=$2
    # shellcheck disable=SC2086,SC2002  # an empty mode is no word; cat is the route timed
    case "$route" in
    file) "$bin" "$data" $mode ;;
    cat) cat "$data" | "$bin" /dev/stdin $mode ;;
    gzip) "$bin" <(gzip -dc "$data.gz") $mode ;;
    fifo) cat "$data" >"$work/fifo" & "$bin" "$work/fifo" $mode; wait ;;
    same) taskset -c "${pinned[0]}" cat "$data" | taskset -c "${pinned[0]}" "$bin" /dev/stdin $mode ;;
    apart) taskset -c "${pinned[0]}" cat "$data" | taskset -c "${pinned[1]}" "$bin" /dev/stdin $mode ;;
    esac 2>/dev/null | awk -F': ' '/解析时间/ { sub(/ ms/, "", $2); print $2 }'
}

# Paired rounds: "pass route ms ratio" a run, the ratio to the file's run just before it.
: >"$work/pipes"
for ((round = 0; round < rounds; round++)); do
    for pass in fast full; do
        mode=""
        [ "$pass" = full ] && mode=full
        for route in "${routes[@]}"; do
            base=$(reported file "$mode")
            if [ "$route" = file ]; then
                echo "$pass file $base 1" >>"$work/pipes"
                continue
            fi
            ms=$(reported "$route" "$mode")
            echo "$pass $route $ms $(awk -v a="$ms" -v b="$base" 'BEGIN { print a / b }')" >>"$work/pipes"
        done
    done
done

machine_line "$bin"
echo "Compiler: $("$bin" --version 2>&1 >/dev/null | sed -n 's/^编译器: //p')"
echo "Input: $(mib "$data") MiB of generated N-Quads; warm page cache; $rounds rounds, each route right after a run on the file; reported ms."
echo
echo "| input | fast count, ms | × file | spread | full parse, ms | × file | spread |"
echo "|---|---:|---:|---:|---:|---:|---:|"
shortest=""
for route in "${routes[@]}"; do
    case "$route" in
    file) name="regular file" ;;
    cat) name="\`cat FILE \\| nqbench /dev/stdin\`" ;;
    gzip) name="\`nqbench <(gzip -dc FILE.gz)\`" ;;
    fifo) name="FIFO fed by \`cat\`" ;;
    same) name="\`cat\` and nqbench on one processor (taskset -c ${pinned[0]})" ;;
    apart) name="\`cat\` and nqbench on two (taskset -c ${pinned[0]}, ${pinned[1]})" ;;
    esac
    cells=""
    for pass in fast full; do
        ms=$(awk -v p="$pass" -v r="$route" '$1 == p && $2 == r { print $3 }' "$work/pipes" | median)
        ratio=$(awk -v p="$pass" -v r="$route" '$1 == p && $2 == r { print $4 }' "$work/pipes" | median)
        range=$(awk -v p="$pass" -v r="$route" '$1 == p && $2 == r { print $4 }' "$work/pipes" | spread)
        file_ms=$(awk -v p="$pass" '$1 == p && $2 == "file" { print $3 }' "$work/pipes" | median)
        mark=""
        if [ "$route" != file ] && is_noise "$(awk -v m="$file_ms" 'BEGIN { print m / 1000 }')"; then
            mark=" (noise)"
            s=$(awk -v m="$file_ms" 'BEGIN { print m / 1000 }')
            if [ -z "$shortest" ] || less "$s" "$shortest"; then shortest=$s; fi
        fi
        [ "$route" = file ] && range="" && ratio=1
        cells+=$(awk -v m="$ms" -v r="$ratio" -v s="$range" -v k="$mark" \
            'BEGIN { printf " %s | %.2f×%s | %s |", m, r, k, s }')
    done
    echo "| $name |$cells"
done
if [ -n "$shortest" ]; then echo; noise_footnote "$shortest" "$(bytes_of "$data")"; fi

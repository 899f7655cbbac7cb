#!/usr/bin/env bash
# What the reported time covers when the input comes through a pipe: the median of the
# program's own "解析时间" figure, in ms, for each pass, reading a generated file directly, from
# `cat FILE |` on /dev/stdin, from a process substitution that decompresses a gzip copy, and from
# a FIFO that `cat` feeds, each with its ratio to the regular file's, which moves less from run to
# run than the times do. Through a pipe, the kernel's copies out of it are this process's
# processor time too.
#
#   bench/pipes.sh [BYTES [ROUNDS]]     defaults: 1 GiB, 5 rounds
set -euo pipefail
cd "$(dirname "$0")/.."

bytes=${1:-1073741824}
rounds=${2:-5}

scripts/setup.sh build
cmake --workflow --preset release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
build/release/nqbench-generate "$bytes" >"$data"
gzip -1 -c "$data" >"$data.gz"
mkfifo "$work/fifo"
cat "$data" "$data.gz" >/dev/null  # warm the page cache

bin=build/release/nqbench
# Prints the reported milliseconds of one run; the input route is the first argument.
reported() {
    local route=$1 mode=$2
    case "$route" in
    file) "$bin" "$data" $mode ;;
    cat) cat "$data" | "$bin" /dev/stdin $mode ;;
    gzip) "$bin" <(gzip -dc "$data.gz") $mode ;;
    fifo) cat "$data" >"$work/fifo" & "$bin" "$work/fifo" $mode; wait ;;
    esac | awk -F': ' '/解析时间/ { sub(/ ms/, "", $2); print $2 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Input: $(awk -v b="$(stat -c %s "$data")" 'BEGIN { printf "%.0f", b / 1048576 }') MiB of generated N-Quads; $rounds rounds; reported ms, median."
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc --all) cores, $(uname -sr)"
echo "Compiler: $(c++ --version | head -n 1)"
echo
echo "| input | fast count | × file | full parse | × file |"
echo "|---|---:|---:|---:|---:|"
for route in file cat gzip fifo; do
    fast=$(for ((i = 0; i < rounds; i++)); do reported "$route" ""; done | median)
    full=$(for ((i = 0; i < rounds; i++)); do reported "$route" full; done | median)
    if [ "$route" = file ]; then
        file_fast=$fast
        file_full=$full
    fi
    case "$route" in
    file) name="regular file" ;;
    cat) name="\`cat FILE \\| nqbench /dev/stdin\`" ;;
    gzip) name="\`nqbench <(gzip -dc FILE.gz)\`" ;;
    fifo) name="FIFO fed by \`cat\`" ;;
    esac
    awk -v n="$name" -v a="$fast" -v b="$full" -v fa="$file_fast" -v fb="$file_full" \
        'BEGIN { printf "| %s | %s | %.2f× | %s | %.2f× |\n", n, a, a / fa, b, b / fb }'
done

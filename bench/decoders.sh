#!/usr/bin/env bash
# Compressed dumps: generated N-Quads compressed with each format's usual tools, then, round after
# round, each command in turn:
#   - the decoders: each command-line decoder into /dev/null (wall time, and processor time, user
#     and system, as bash's `time` gives them), and nqbench's own in-process decoder as nqbench
#     reports it on standard error (its processor time and throughput);
#   - the routes into a pass, for the fast count and the full parse: the plain file, the
#     compressed file read in-process, and a decoder piped into /dev/stdin; each route's reported
#     time (解析时间) with its ratio to the plain file's, and its wall time with its ratio to that
#     of the format's fastest decoder into /dev/null.
# Medians, with the lowest and highest run as the spread. Every route must report the plain file's
# counts; a route that does not is named, and the script exits 1.
#
#   bench/decoders.sh [--bin=NQBENCH] [BYTES [ROUNDS]]     defaults: 373M (391 MB), 5 rounds
#
# The streams: gzip -6 and pigz -6 (gzip's default level; pigz on every core writes one member
# whose blocks it compressed apart), zstd -3 and zstd -3 -T0 (zstd's default; a row of its own
# only when -T0 writes other bytes), xz -6 -T0 (xz's default level, in blocks that xz -dc -T0
# decodes on several cores), bzip2 -9 and lbzip2 -9 (their default). A tool that is missing is
# named and left out. --bin times that nqbench binary instead of building the release preset.
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"

usage() { echo "usage: bench/decoders.sh [--bin=NQBENCH] [BYTES [ROUNDS]]     (defaults: 373M, 5 rounds)"; }
bin=""
sizes=()
for arg in "$@"; do
    case $arg in
    --bin=?*) bin=$(realpath "${arg#--bin=}") ;;
    --help | -h) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) sizes+=("$arg") ;;
    esac
done
size_and_rounds 373M 5 "${sizes[@]}"
cd "$(dirname "$0")/.."

if [ -z "$bin" ]; then
    scripts/setup.sh bench >/dev/null
    cmake --workflow --preset release >/dev/null
    bin=$PWD/build/release/nqbench
fi
generate=build/release/nqbench-generate
[ -x "$generate" ] || cmake --build build/release --target nqbench-generate >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

data=$work/dump.nq
"$generate" "$bytes" >"$data"
size=$(bytes_of "$data")

# The streams: "name|file|command that writes it"; the name is the tool that wrote it.
missing=()
streams=()
add_stream() {
    local tool=${3%% *}
    if command -v "$tool" >/dev/null 2>&1; then streams+=("$1|$work/$2|$3"); else missing+=("$tool"); fi
}
add_stream "gzip -6" dump.nq.gz "gzip -6 -c"
add_stream "pigz -6" pigz.nq.gz "pigz -6 -c"
add_stream "zstd -3" dump.nq.zst "zstd -3 -q -c"
add_stream "zstd -3 -T0" mt.nq.zst "zstd -3 -T0 -q -c"
add_stream "xz -6 -T0" dump.nq.xz "xz -6 -T0 -c"
add_stream "bzip2 -9" dump.nq.bz2 "bzip2 -9 -c"
add_stream "lbzip2 -9" lbzip2.nq.bz2 "lbzip2 -9 -c"
kept=()
for s in "${streams[@]}"; do
    IFS='|' read -r name file cmd <<<"$s"
    # shellcheck disable=SC2086  # the command is split into its words on purpose
    $cmd "$data" >"$file"
    if [ "$name" = "zstd -3 -T0" ] && cmp -s "$file" "$work/dump.nq.zst"; then
        same_zstd="zstd -3 -T0 wrote the very bytes of zstd -3: one row for both."
        continue
    fi
    kept+=("$s")
done
streams=("${kept[@]}")
cat "$work"/* >/dev/null  # warm the page cache

# The decoders of a stream's format, the fastest first: the one whose wall time the in-process
# route is held to.
decoders_of() {
    case $1 in
    *.gz) echo "igzip -dc|pigz -dc|gzip -dc" ;;
    *.zst) echo "zstd -dc" ;;
    *.xz) echo "xz -dc -T0|xz -dc" ;;
    *.bz2) echo "lbzip2 -dc|bzip2 -dc" ;;
    esac
}

# Records "key<TAB>metric<TAB>value" in the runs file.
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$work/runs"; }
: >"$work/runs"

# One decoder into /dev/null: its wall and processor time, from bash's own `time`, to the
# millisecond (GNU time's are to the hundredth of a second).
TIMEFORMAT='%3R %3U %3S'
time_decoder() {
    local key=$1 cmd=$2 file=$3 wall user sys
    # shellcheck disable=SC2086  # the command is split into its words on purpose
    { time $cmd "$file" >/dev/null 2>"$work/decoder.err"; } 2>"$work/time" || {
        echo "bench/decoders.sh: $cmd $file failed: $(head -n 1 "$work/decoder.err")" >&2
        exit 1
    }
    read -r wall user sys <"$work/time"
    record "$key" wall "$wall"
    record "$key" cpu "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
}

# One route into a pass: the reported time, the wall time, the count, and nqbench's own account
# of its decoder (milliseconds and MB/s) where it decoded in-process. For the plain file, the
# process's user and system time too.
bad_routes=()
time_route() {
    local key=$1 mode=$2 kind=$3 file=$4 pipe=${5:-} wall user sys
    # shellcheck disable=SC2086  # the decoder's command is split into its words on purpose
    case $kind in
    file | in-process) { time "$bin" "$file" "$mode" >"$work/out" 2>"$work/err"; } 2>"$work/time" ;;
    pipe) { time $pipe "$file" | "$bin" /dev/stdin "$mode" >"$work/out" 2>"$work/err"; } 2>"$work/time" ;;
    esac
    read -r wall user sys <"$work/time"
    record "$key" wall "$wall"
    record "$key" reported "$(sed -n 's/^  解析时间: \([0-9.]*\) ms$/\1/p' "$work/out")"
    local count
    count=$(sed -n 's/^  三元组数: //p' "$work/out")
    if [ "$count" != "${want[$mode]:-$count}" ]; then bad_routes+=("$key: $count statements, the file's ${want[$mode]}"); fi
    want[$mode]=${want[$mode]:-$count}
    if [ "$kind" = file ]; then
        record "$key" user "$user"
        record "$key" sys "$sys"
    fi
    if [ "$kind" = in-process ]; then
        read -r ms rate < <(sed -n 's/.*解压时间 \([0-9.]*\) ms (\([0-9]*\) MB\/s).*/\1 \2/p' "$work/err")
        if [ -z "${ms:-}" ]; then bad_routes+=("$key: no decoder line on standard error"); return; fi
        record "$key" decoder_ms "$ms"
        record "$key" decoder_rate "$rate"
        sed -n 's/.*解码器 \([^,]*\),.*/\1/p' "$work/err" >"$work/decoder.name.${file##*.}"
    fi
}

declare -A want=()
for ((round = 0; round < rounds; round++)); do
    for s in "${streams[@]}"; do
        IFS='|' read -r name file _ <<<"$s"
        IFS='|' read -r -a decs <<<"$(decoders_of "$file")"
        for d in "${decs[@]}"; do
            command -v "${d%% *}" >/dev/null 2>&1 && time_decoder "$name|$d" "$d" "$file"
        done
    done
    for mode in full fast; do
        time_route "file|$mode" "$mode" file "$data"
        for s in "${streams[@]}"; do
            IFS='|' read -r name file _ <<<"$s"
            time_route "$name|$mode" "$mode" in-process "$file"
        done
        for p in "gzip -6|zcat" "gzip -6|pigz -dc" "xz -6 -T0|xz -dc -T0" "lbzip2 -9|lbzip2 -dc"; do
            for s in "${streams[@]}"; do
                IFS='|' read -r name file _ <<<"$s"
                cmd=${p#*|}
                if [ "$name" = "${p%%|*}" ] && command -v "${cmd%% *}" >/dev/null 2>&1; then
                    time_route "$cmd |$mode" "$mode" pipe "$file" "$cmd"
                fi
            done
        done
    done
done

values() { awk -F'\t' -v k="$1" -v m="$2" '$1 == k && $2 == m { print $3 }' "$work/runs"; }
med() { values "$1" "$2" | median; }
# "median (lowest–highest)" with the format given.
summary() {
    values "$1" "$2" | sort -g | awk -v f="$3" '{ v[NR] = $1 } END {
        if (NR == 0) { print "n/a"; exit }
        printf f " (" f "–" f ")", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
rate() { awk -v b="$size" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", b / t / 1e6; else print "n/a" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f×", a / b; else print "n/a" }'; }

machine_line "$bin"
echo "Compiler: $(c++ --version | head -n 1)"
echo "Input: $(mib "$data") MiB ($size bytes) of generated N-Quads; warm page cache; $rounds rounds; medians (lowest–highest)."
[ ${#missing[@]} -gt 0 ] && echo "Not installed, so not measured: ${missing[*]}."
[ -n "${same_zstd:-}" ] && echo "$same_zstd"
echo
echo "Decoders, into /dev/null (nqbench: its decoder's own processor time as it reports it, in the full parse):"
echo
echo "| stream | compressed | decoder | wall | processor time | MB/s, wall | MB/s, processor |"
echo "|---|---:|---|---:|---:|---:|---:|"
for s in "${streams[@]}"; do
    IFS='|' read -r name file _ <<<"$s"
    csize=$(awk -v b="$(bytes_of "$file")" 'BEGIN { printf "%.1f MB", b / 1e6 }')
    IFS='|' read -r -a decs <<<"$(decoders_of "$file")"
    for d in "${decs[@]}"; do
        [ -n "$(values "$name|$d" wall)" ] || continue
        echo "| $name | $csize | \`$d\` | $(summary "$name|$d" wall '%.3f') s | $(summary "$name|$d" cpu '%.3f') s |" \
            "$(rate "$(med "$name|$d" wall)") | $(rate "$(med "$name|$d" cpu)") |"
    done
    echo "| $name | $csize | nqbench in-process: $(cat "$work/decoder.name.${file##*.}") | |" \
        "$(summary "$name|full" decoder_ms '%.0f') ms | | $(med "$name|full" decoder_rate) |"
done

for mode in full fast; do
    echo
    [ "$mode" = full ] && echo "Routes into the full parse:" || echo "Routes into the fast count:"
    echo
    echo "| route | reported time | × file | wall | × the format's fastest decoder |"
    echo "|---|---:|---:|---:|---:|"
    fr=$(med "file|$mode" reported)
    echo "| \`nqbench FILE\` | $(summary "file|$mode" reported '%.1f') ms | 1.00× | $(summary "file|$mode" wall '%.3f') s | |"
    for s in "${streams[@]}"; do
        IFS='|' read -r name file _ <<<"$s"
        IFS='|' read -r -a decs <<<"$(decoders_of "$file")"
        fastest="$name|${decs[0]}"
        echo "| \`nqbench FILE.${file##*.}\` ($name) | $(summary "$name|$mode" reported '%.1f') ms |" \
            "$(ratio "$(med "$name|$mode" reported)" "$fr") | $(summary "$name|$mode" wall '%.3f') s |" \
            "$(ratio "$(med "$name|$mode" wall)" "$(med "$fastest" wall)") \`${decs[0]}\` |"
    done
    for p in "zcat|gzip -6|.gz" "pigz -dc|gzip -6|.gz" "xz -dc -T0|xz -6 -T0|.xz" "lbzip2 -dc|lbzip2 -9|.bz2"; do
        IFS='|' read -r cmd name ext <<<"$p"
        [ -n "$(values "$cmd |$mode" wall)" ] || continue
        IFS='|' read -r -a decs <<<"$(decoders_of "$ext")"
        echo "| \`$cmd FILE$ext \\| nqbench /dev/stdin\` | $(summary "$cmd |$mode" reported '%.1f') ms |" \
            "$(ratio "$(med "$cmd |$mode" reported)" "$fr") | $(summary "$cmd |$mode" wall '%.3f') s |" \
            "$(ratio "$(med "$cmd |$mode" wall)" "$(med "$name|${decs[0]}" wall)") \`${decs[0]}\` |"
    done
    echo
    echo "Of the plain file's reported time, the process's user time is $(summary "file|$mode" user '%.3f') s and its" \
        "system time, mostly the kernel's copy out of the page cache, $(summary "file|$mode" sys '%.3f') s."
done
if [ ${#bad_routes[@]} -gt 0 ]; then
    echo
    printf 'Wrong: %s\n' "${bad_routes[@]}"
    exit 1
fi

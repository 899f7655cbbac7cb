#!/usr/bin/env bash
# Times both passes of the release binary against the plain reading (bench/plain.cpp: fgets into
# 4096 bytes and a byte loop a chunk, built for the same target), on the native target and on
# i686, which runs natively here, round after round, each run right after one of the plain
# reading. The table gives each pass's median wall time and how many times faster than the
# plain reading it is (the median of the pairs' ratios). With --levels it also times builds
# fixed to each lower level (NQBENCH_FORCE_LEVEL): what a processor without AVX2, or without
# SSE2, would get. With --shape=SHAPE the input is the generator's shape of that name (short,
# long, zeros, crlf; see nqbench-generate --help) rather than its dump.
#
# A ratio whose nqbench runs took less than 100 ms is marked as noise, with the size to time.
#
#   bench/plain.sh [--levels] [--shape=SHAPE] [BYTES [ROUNDS]]      defaults: 1G, 7 rounds
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"

usage() {
    echo "usage: bench/plain.sh [--levels] [--shape=SHAPE] [BYTES [ROUNDS]]" \
        "(defaults: 1G, 7 rounds)"
}
levels=false
shape=dump
sizes=()
for arg in "$@"; do
    case $arg in
    --levels) levels=true ;;
    --shape=dump | --shape=zeros | --shape=crlf | --shape=long | --shape=short) shape=${arg#--shape=} ;;
    --help | -h) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) sizes+=("$arg") ;;
    esac
done
size_and_rounds 1G 7 "${sizes[@]}"
cd "$(dirname "$0")/.."

# Builds: "name|directory|configure arguments"; the first one's generator makes the input.
builds=("$(uname -m)|build/bench-plain/native|--preset release")
$levels && [ "$(uname -m)" = x86_64 ] && builds+=(
    "x86_64, fixed to SSE2|build/bench-plain/native-sse2|--preset release -DNQBENCH_FORCE_LEVEL=sse2"
    "x86_64, fixed to scalar|build/bench-plain/native-scalar|--preset release -DNQBENCH_FORCE_LEVEL=scalar")
if command -v i686-linux-gnu-g++ >/dev/null 2>&1 && [ "$(uname -m)" = x86_64 ]; then
    i686="--preset i686 -DCMAKE_BUILD_TYPE=Release -DNQBENCH_TESTS=OFF"
    builds+=("i686|build/bench-plain/i686|$i686")
    $levels && builds+=("i686, fixed to scalar|build/bench-plain/i686-scalar|$i686 -DNQBENCH_FORCE_LEVEL=scalar")
else
    echo "bench/plain.sh: no i686 build (it needs Debian's g++-i686-linux-gnu on an x86-64 machine)" >&2
fi
for b in "${builds[@]}"; do
    IFS='|' read -r _ dir args <<<"$b"
    # shellcheck disable=SC2086  # the arguments are split into their words on purpose
    cmake $args -B "$dir" >/dev/null
    cmake --build "$dir" --target nqbench nqbench-plain nqbench-generate >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/bench.nq"
IFS='|' read -r _ first _ <<<"${builds[0]}"
"$first/nqbench-generate" --shape="$shape" "$bytes" >"$data"
cat "$data" >/dev/null  # warm the page cache


echo "Machine: $(cpu_name), $(cpu_count) cores, $(uname -sr); commit $(commit_built)"
echo "Compiler: $(g++ --version | head -n 1)"
echo "Input: $(mib "$data") MiB of generated N-Quads ($shape), $(wc -l <"$data") lines; warm page cache; $rounds rounds."
echo
echo "| build | code path | pass | plain reading | nqbench | × faster (median of pairs) | spread |"
echo "|---|---|---|---:|---:|---:|---:|"
status=0
shortest=""
for b in "${builds[@]}"; do
    IFS='|' read -r name dir _ <<<"$b"
    for pass in fast full; do
        mode=""
        [ "$pass" = full ] && mode=full
        names=("plain" "nqbench")
        commands=("$dir/nqbench-plain $data $mode" "$dir/nqbench $data $mode")
        # Both must report the same counts. (What nqbench notes on standard error, where the
        # counts come from, stays out of the table.)
        want=$(${commands[0]})
        if ! ${commands[1]} 2>/dev/null | grep -qxF "$want"; then
            echo "bench/plain.sh: $name $pass: nqbench does not report \"$want\"" >&2
            status=1
            continue
        fi
        : >"$work/failures"
        rows=$(measure)
        plain=$(awk '$1 == 0 { print $2 }' <<<"$rows")
        read -r _ wall ratio _ _ short < <(awk '$1 == 1' <<<"$rows")
        mark=""
        if is_noise "$short"; then
            mark=" (noise)"
            if [ -z "$shortest" ] || less "$short" "$shortest"; then shortest=$short; fi
        fi
        # The spread from the pairs' own ratios, not the rounded ones of measure's.
        read -r lo hi < <(awk '$1 == 1 { r = $2; if (lo == "" || r < lo) lo = r; if (r > hi) hi = r }
            END { print lo, hi }' "$work/ratios")
        awk -v n="$name" -v c="$(code_path "$dir/nqbench")" -v p="$pass" -v a="$plain" -v w="$wall" \
            -v r="$ratio" -v lo="$lo" -v hi="$hi" -v k="$mark" 'BEGIN {
                printf "| %s | %s | %s | %.3f s | %.3f s | %.2f×%s | %.2f–%.2f× |\n", n, c, p, a, w, 1 / r, k, 1 / hi, 1 / lo
            }'
        [ -s "$work/failures" ] && status=1
    done
done
if [ -n "$shortest" ]; then echo; noise_footnote "$shortest" "$(bytes_of "$data")"; fi
exit $status

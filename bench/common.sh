# Sourced by the scripts of bench/: timing round after round against `wc -l`, medians
# and spreads, the peers and their checks, and the lines that name the machine. Each helper
# that leans on a tool not every system has (GNU time's -f, /proc/cpuinfo, nproc) falls back,
# or says what it leaves out and why.
#
# The caller sets: work (a scratch directory), rounds, and the arrays names and commands, whose
# first command is the reference, `wc -l` on the file.

# GNU time reports the peak resident memory with -f %M; BSD and macOS time take no -f.
if /usr/bin/time -f %M -o /dev/null true >/dev/null 2>&1; then
    peak_note=""
else
    peak_note="peak memory not measured: /usr/bin/time is missing or not GNU time (no -f)"
fi

# Sets bytes and rounds from a script's words after its options: a size (a whole number, with k,
# K, m, M, g or G or none) and a number of rounds, each with its default; at most those two, else
# the script's usage and exit status 2.
size_and_rounds() {
    local default_bytes=$1 default_rounds=$2
    shift 2
    if [ $# -gt 2 ] || { [ $# -ge 1 ] && ! [[ $1 =~ ^[0-9]+[KkMmGg]?$ ]]; } ||
        { [ $# -ge 2 ] && ! [[ $2 =~ ^[1-9][0-9]*$ ]]; }; then
        usage >&2
        exit 2
    fi
    bytes=${1:-$default_bytes}
    rounds=${2:-$default_rounds}
}

# A ratio whose shorter run took less than this many seconds is marked as noise: under it, the
# start of a process, the scheduler of a shared machine and the clock's steps are a good part of
# what is timed, and such ratios moved from 0.5× to 2.1× between runs of the same commands.
noise_floor=0.1

# Runs command i once; appends "index wall-seconds peak-KiB" to the runs file, and the index
# to the failures file when the command fails.
timed() {
    local i=$1 start end status=0
    start=$EPOCHREALTIME
    if [ -z "$peak_note" ]; then
        # shellcheck disable=SC2086  # the command is split into its words on purpose
        /usr/bin/time -f %M -o "$work/peak" ${commands[i]} >/dev/null 2>&1 || status=$?
    else
        # shellcheck disable=SC2086
        ${commands[i]} >/dev/null 2>&1 || status=$?
        echo 0 >"$work/peak"
    fi
    end=$EPOCHREALTIME
    [ "$status" -eq 0 ] || echo "$i" >>"$work/failures"
    echo "$i $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') $(tail -n 1 "$work/peak")" >>"$work/runs"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f–%.2f×", lo, hi }'; }

# Times every command after the first, `wc -l` on the same file, round after round, each right
# after a run of it, and takes each ratio to that run, so that a machine whose speed drifts, or a
# command that leaves the caches cold, skews no ratio. Prints "index wall ratio peak spread
# shortest" a command, the spread being the lowest and the highest ratio, and shortest the
# shorter of its median wall time and the reference's ("reference" for the reference itself).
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
    local wall peak ratio range base_wall
    base_wall=$(awk '$1 == 0 { print $2 }' "$work/runs" | median)
    for i in "${!commands[@]}"; do
        wall=$(awk -v i="$i" '$1 == i { print $2 }' "$work/runs" | median)
        peak=$(awk -v i="$i" '$1 == i { print $3 }' "$work/runs" | median)
        ratio=1
        range=1.00–1.00×
        if [ "$i" -gt 0 ]; then
            ratio=$(awk -v i="$i" '$1 == i { print $2 }' "$work/ratios" | median)
            range=$(awk -v i="$i" '$1 == i { print $2 }' "$work/ratios" | spread)
        fi
        if [ "$i" -gt 0 ]; then
            echo "$i $wall $ratio $peak $range $(awk -v a="$wall" -v b="$base_wall" 'BEGIN { print a < b ? a : b }')"
        else
            echo "$i $wall $ratio $peak $range reference"
        fi
    done
}

# Whether a row's shorter run (see measure) falls under the noise floor.
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
is_noise() { less "$1" "$noise_floor"; }

# What to say under a table that has ratios marked as noise, given the shortest run of those
# rows in seconds and the size of the input timed in bytes: the size at which that run would
# last the floor and a fifth more, in whole 64 MiB, from its time less that of starting a
# process (a run of `wc -l` on /dev/null, the median of five).
noise_footnote() {
    local i start end startup
    startup=$(for ((i = 0; i < 5; i++)); do
        start=$EPOCHREALTIME
        wc -l /dev/null >/dev/null
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
    done | median)
    awk -v s="$1" -v b="$2" -v f="$noise_floor" -v z="$startup" 'BEGIN {
        per_byte = (s - z) / b
        need = per_byte > 0 ? f * 1.2 / per_byte / 1048576 : 1024
        need = int((need + 63) / 64) * 64
        if (need < 64) need = 64
        printf "(noise): a run of these pairs took %.0f ms, under %.0f ms, where starting a process (%.1f ms here), the machine'"'"'s other work and the clock'"'"'s steps are a good part of the time: the ratio is not a figure. Time %dM (MiB) or more.\n", s * 1000, f * 1000, z * 1000, need
    }'
}

# A table row: name, wall, ratio, peak KiB, the spread, and the shorter run of its pairs (see
# measure), whose ratio is marked "(noise)" under the noise floor.
row() {
    awk -v name="$1" -v w="$2" -v r="$3" -v p="$4" -v s="$5" -v short="${6:-reference}" -v f="$noise_floor" \
        -v measured="${peak_note:+no}" 'BEGIN {
            peak = measured == "no" ? "n/a" : sprintf("%.1f MiB", p / 1024)
            mark = short != "reference" && short + 0 < f ? " (noise)" : ""
            printf "| %s | %.3f s | %.2f×%s | %s | %s |\n", name, w, r, mark, peak, s
        }'
}

bytes_of() { wc -c <"$1" | tr -d ' '; }
mib() { awk -v b="$(bytes_of "$1")" 'BEGIN { printf "%.0f", b / 1048576 }'; }

# The processor's name: /proc/cpuinfo's "model name" on x86 Linux; lscpu's, which aarch64
# Linux has where /proc/cpuinfo has none; sysctl's on macOS and the BSDs; else the machine type.
cpu_name() {
    local name=""
    [ -r /proc/cpuinfo ] && name=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
    [ -z "$name" ] && command -v lscpu >/dev/null 2>&1 &&
        name=$(lscpu | awk -F: '/^Model name/ { sub(/^ */, "", $2); print $2; exit }')
    [ -z "$name" ] && name=$(sysctl -n machdep.cpu.brand_string 2>/dev/null || sysctl -n hw.model 2>/dev/null || true)
    [ -z "$name" ] && name=$(uname -m)
    echo "$name"
}

cpu_count() {
    nproc --all 2>/dev/null || getconf _NPROCESSORS_CONF 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo "?"
}

# The code path that a built nqbench runs here, from its --version.
code_path() { "$1" --version 2>&1 >/dev/null | sed -n 's/^代码路径: //p'; }

commit_built() {
    local c
    c=$(git rev-parse --short HEAD 2>/dev/null) || { echo "not a git checkout"; return; }
    git diff --quiet HEAD -- 2>/dev/null || c="$c, with changes not committed"
    echo "$c"
}

# "Machine: ..." with the code path of the nqbench binary given and the commit built.
machine_line() {
    echo "Machine: $(cpu_name), $(cpu_count) cores, $(uname -sr); code path $(code_path "$1"); commit $(commit_built)"
}

# The statements that a command reports on a file: nqbench's count line, rapper's "Parsing
# returned N triples" ("1 triple" for one) on standard error, which -q would silence, serdi's
# lines out; empty for a command that counts none.
statements_of() {
    local out=$1
    case $2 in
    *nqbench*) sed -n 's/^  三元组数: //p' "$out" ;;
    rapper*) sed -n 's/.*Parsing returned \([0-9][0-9]*\) triples\{0,1\}$/\1/p' "$out" ;;
    serdi*) wc -l <"$out" | tr -d ' ' ;;
    esac
}

# Runs every command once before the timing: drops those that fail, and the peers that count
# other statements than `want` (nqbench full's count), from names, commands and labels, and
# says which and why in the failed array.
failed=()
check_commands() {
    local want=$1 i status got keep_names=() keep_commands=() keep_labels=()
    for i in "${!commands[@]}"; do
        status=0
        # shellcheck disable=SC2086
        ${commands[i]} >"$work/check.out" 2>"$work/check.err" || status=$?
        if [ "$status" -ne 0 ]; then
            # The first line that says what went wrong: rapper's "Parsing URI" comes first.
            failed+=("${names[i]} (exit status $status: $(grep -v -m 1 '^rapper: Parsing URI' "$work/check.err" | head -c 200))")
            continue
        fi
        case ${commands[i]} in
        rapper* | serdi*)
            if [ "${commands[i]%% *}" = rapper ]; then
                got=$(statements_of "$work/check.err" rapper)
            else
                got=$(statements_of "$work/check.out" serdi)
            fi
            if [ "$got" != "$want" ]; then
                failed+=("${names[i]} (${got:-no} statements, nqbench full $want)")
                continue
            fi
            ;;
        esac
        keep_names+=("${names[i]}")
        keep_commands+=("${commands[i]}")
        keep_labels+=("${labels[i]:-}")
    done
    names=("${keep_names[@]}")
    commands=("${keep_commands[@]}")
    labels=("${keep_labels[@]}")
}

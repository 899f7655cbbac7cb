#!/usr/bin/env bash
# Breaks the hot paths on purpose, one mutation at a time, and checks that the test suite sees
# each (the mutations: scripts/mutations.txt):
#
#   scripts/mutate.sh [-j LANES] [NAME ...]     default: every mutation, a lane per two processors
#
# Each mutation replaces one piece of text that occurs exactly once in one file; a piece that no
# longer occurs, or occurs twice, fails the run, so the table follows the code as it moves. A
# mutation is caught when the suite fails (a crash or a timeout is a failure too). A mutation that does
# not build is a fault of the table: a test cannot catch what never runs. The suite runs without
# the multi-gigabyte cases, which a mutation of a kernel changes as the small ones do.
#
# Each lane works in a copy of the sources with its own build directory, so that each mutation
# rebuilds only what it touches. The lanes build the test preset and take its rows from one
# queue, in the table's order, each the next row when it is free, so that no lane is left with
# the slow rows while the others stand idle; a mutation of code that only another preset builds
# (the NEON code: aarch64 or armhf; the 32-bit line walk: i686) names that preset in a line
# "preset: NAME" of its row, and the rows of each such preset share one more lane, which builds
# it (a cross preset runs the suite under its emulator). On this 15-core machine the table's 173
# rows took 19.9 minutes from one queue within .ci/run, beside its other steps.
set -euo pipefail
cd "$(dirname "$0")/.."

lanes=$((($(nproc) + 1) / 2))
if [ "${1:-}" = -j ]; then
    lanes=$2
    shift 2
fi
case "$lanes" in '' | *[!0-9]* | 0)
    echo "usage: $0 [-j LANES] [NAME ...]" >&2
    exit 2
    ;;
esac

# The table, a file of its own: see its head for the form of a row, and the mutations left out.
table=$(<scripts/mutations.txt)

work=${MUTATE_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/nqbench-mutate.XXXXXX")}
trap 'rm -rf "$work"' EXIT
# Under ccache (CMAKE_CXX_COMPILER_LAUNCHER=ccache), paths relative to the copies, so that the
# lanes share what they compile alike.
export CCACHE_BASEDIR=$work
slow='FiveGibibytes|MoreChunksThanA32BitCountHolds|DecompressionBomb|under_valgrind|install_and_consume'

# Splits the table into a folder a mutation, keeping those named on the command line: NNN.test for
# the test preset's queue, NNN.PRESET for another preset's, NNN its place in the table. Lines of
# "-" (or "+") in a row join into one text, line breaks included.
mkdir -p "$work/rows"
printf '%s\n' "$table" | perl -e '
    my ($dir, @want) = @ARGV;
    my %want = map { $_ => 1 } @want;
    my (@rows, $row);
    while (my $line = <STDIN>) {
        chomp $line;
        next if $line =~ /^\s*(#|$)/;
        if ($line =~ /^@ ([\w-]+): (.*)$/) { $row = { name => $1, what => $2 }; push @rows, $row; next }
        die "table: text outside a mutation: $line\n" unless $row;
        if ($line =~ /^preset: ([\w-]+)$/) { $row->{preset} = $1; next }
        if ($line =~ /^([-+]) ?(.*)$/) {
            my $key = $1 eq "-" ? "from" : "to";
            $row->{$key} = defined $row->{$key} ? "$row->{$key}\n$2" : $2;
        } else {
            die "table: two files for $row->{name}\n" if defined $row->{file};
            $row->{file} = $line;
        }
    }
    my (%seen, $i);
    for my $r (@rows) {
        die "table: $r->{name} twice\n" if $seen{$r->{name}}++;
        defined $r->{$_} or die "table: $r->{name} has no $_\n" for qw(file from to);
        next if @want && !$want{$r->{name}};
        my $folder = sprintf("%s/rows/%03d.%s", $dir, $i, $r->{preset} // "test");
        $i++;
        mkdir $folder or die;
        for my $key (qw(name what file from to)) {
            open my $out, ">", "$folder/$key" or die;
            print $out $r->{$key};
            close $out;
        }
    }
    die "no mutation of that name\n" unless $i;
' "$work" "$@"

# Applies a mutation to a file of a lane's copy: replaces its text, which must occur exactly once.
# (The file is put back by copying, which leaves it newer than the objects built from the mutation.)
swap() {
    perl -e '
        my ($path, $from_file, $to_file) = @ARGV;
        local $/;
        my @text = map { open my $in, "<", $_ or die "$_: $!\n"; my $t = <$in>; $t } @ARGV;
        my ($text, $from, $to) = @text;
        my $n = () = $text =~ /\Q$from\E/g;
        die "$path: the text occurs $n times, not once:\n$from\n" if $n != 1;
        $text =~ s/\Q$from\E/$to/;
        open my $out, ">", $path or die;
        print $out $text;
        close $out;
    ' "$@"
}

# A lane's name is the number of a lane of the test preset, or the name of the preset it builds.
# The test preset's lanes are as many as asked, but no more than its rows. Each lane builds and
# tests with its share of the processors (CMAKE_BUILD_PARALLEL_LEVEL's, or all), and gives a
# test a minute, or four under an emulator.
queued=$(find "$work/rows" -mindepth 1 -maxdepth 1 -name '*.test' | wc -l)
lanes=$((lanes < queued ? lanes : queued))
budget=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
jobs=$(((budget + lanes - 1) / (lanes > 0 ? lanes : 1)))
tests=$((jobs > 4 ? jobs : 4))
tests=$((tests < budget ? tests : budget))
# Copies the tree for a lane, once, and builds it with JOBS jobs.
build_lane() {
    local lane=$1 dir=$work/lane$1 preset=test
    case "$lane" in *[!0-9]*) preset=$lane ;; esac
    if [ ! -d "$dir/src" ]; then
        mkdir -p "$dir/src"
        git ls-files -z | xargs -0 cp --parents -t "$dir/src"
        cmake -S "$dir/src" -B "$dir/build" --preset "$preset" \
            -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >"$dir/log" 2>&1
    fi
    cmake --build "$dir/build" -j "$2" >>"$dir/log" 2>&1
}
# Runs rows until none is left that no lane has taken, each result in its row's folder.
run_lane() {
    local lane=$1 dir=$work/lane$1 timeout=60 queue=test
    case "$lane" in *[!0-9]*) timeout=240 queue=$lane ;; esac
    if ! build_lane "$lane" "$jobs" ||
        ! ctest --test-dir "$dir/build" -E "$slow" -j "$tests" >>"$dir/log" 2>&1; then
        echo "lane $lane: the unbroken suite fails; see below" >&2
        tail -n 40 "$dir/log" >&2
        return 1
    fi
    local row name what file status=0
    for row in "$work"/rows/*."$queue"; do
        [ -e "$row" ] || continue
        # Taken by the lane that makes the mark: mkdir makes it or fails, for one lane only.
        mkdir "$row/taken" 2>/dev/null || continue
        name=$(<"$row/name") what=$(<"$row/what") file=$(<"$row/file")
        cp "$dir/src/$file" "$dir/unbroken"
        swap "$dir/src/$file" "$row/from" "$row/to" || return 1
        if ! cmake --build "$dir/build" -j "$jobs" >"$dir/log" 2>&1; then
            echo "BUILD FAILS  $name: $what" >&2
            tail -n 20 "$dir/log" >&2
            status=1
        elif ctest --test-dir "$dir/build" -E "$slow" -j "$tests" --timeout "$timeout" >"$dir/log" 2>&1; then
            echo "SURVIVED     $name: $what" >"$row/result"
            status=1
        else
            echo "caught       $name: $(sed -n '/tests FAILED/,$p' "$dir/log" |
                grep -m 3 -oE '[0-9]+ - [^ ]+' | tr '\n' ' ')" >"$row/result"
        fi
        cp "$dir/unbroken" "$dir/src/$file"
    done
    return $status
}

pids=()
start_lane() {
    run_lane "$1" &
    pids+=($!)
}
for lane in $(ls "$work/rows" | sed 's/^[0-9]*\.//' | sort -u | grep -vx test || true); do
    start_lane "$lane"
done
# Under ccache the test preset's lanes compile alike, and would all miss at once: one builds
# first, with the whole budget, and the others find what it compiled. (A build that fails shows
# when its lane runs.)
if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ] && [ "$lanes" -gt 0 ]; then
    build_lane 0 "$budget" || true
fi
for ((lane = 0; lane < lanes; lane++)); do start_lane "$lane"; done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
# The results in the table's order; a row without one did not build, or a lane stopped first.
results=$(cat "$work"/rows/*/result 2>/dev/null || true)
[ -z "$results" ] || printf '%s\n' "$results"
rows=$(find "$work/rows" -mindepth 1 -maxdepth 1 | wc -l)
total=$(grep -c . <<<"$results" || true)
survived=$(grep -c '^SURVIVED' <<<"$results" || true)
echo "mutations: $total run, $((total - survived)) caught, $survived survived, $((rows - total)) not run"
[ "$total" -eq "$rows" ] || failed=1
exit $failed

// Runs one pass at one level over a file and prints its counts and where they come from, so
// that a test can fail its reads where it says (the failures are injected into a whole
// process, one pass a run):
//   nqbench_origins_probe LEVEL fast|full PATH
// prints "counted scanned long_lines first_long_line long_line_chunks" or
// "succeeded failed long_lines first_long_line long_line_chunks first_failed_line
// continuations_failed".
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/dispatch.h"
#include "common/levels.h"
#include "passes/passes.h"

int main(int argc, char** argv) {
    using nqbench::simd_level;
    if (argc != 4) return 2;
    simd_level level = simd_level::scalar;
    bool named = false;
    for (const nqbench::level_entry* e : nqbench::level_table()) {
        if (std::strcmp(nqbench::level_name(e->level), argv[1]) == 0) {
            level = e->level;
            named = true;
        }
    }
    if (!named) return 2;
    if (std::strcmp(argv[2], "full") == 0) {
        nqbench::full_tally t = nqbench::tally_file_full(argv[3], level);
        std::printf("%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                    " %" PRId64 "\n",
                    t.succeeded, t.failed, t.long_lines.count, t.long_lines.first,
                    t.long_lines.count + t.long_lines.cuts, t.first_failed_line,
                    t.continuations_failed);
    } else {
        nqbench::fast_tally t = nqbench::tally_file_fast(argv[3], level);
        std::printf("%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", t.counted,
                    t.scanned, t.long_lines.count, t.long_lines.first,
                    t.long_lines.count + t.long_lines.cuts);
    }
    return 0;
}

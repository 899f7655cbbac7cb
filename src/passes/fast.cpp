/*
 * Tallies a file with the fast walk that the dispatch entry for a SIMD level supplies.
 */
#include "../common/dispatch.h"
#include "line_source.h"
#include "passes.h"

namespace nqbench {

fast_tally tally_file_fast(const char* path, simd_level level) {
    const level_entry& e = entry_for(level);
    return tally_over_file<fast_tally>(path, false, [&e](line_source* src, fast_tally* t) {
        // Taken from the entry, as the walk is, so both match.
        src->level = e.level;
        e.walk_fast(src, t);
    });
}

fast_tally tally_file_fast(const char* path) { return tally_file_fast(path, running_level()); }

}  // namespace nqbench

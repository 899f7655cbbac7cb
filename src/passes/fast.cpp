#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "../common/dispatch.h"
#include "line_source.h"
#include "passes.h"

namespace nqbench {

fast_tally tally_file_fast(const char* path, simd_level level) {
    const level_entry& e = entry_for(level);
    return tally_over_file<fast_tally>(path, false, [&e](line_source* src, fast_tally* t) {
        src->level = e.level;
        e.walk_fast(src, t);
    });
}

fast_tally tally_file_fast(const char* path) { return tally_file_fast(path, running_level()); }

std::int64_t write_fast_summary(const fast_tally& t) {
    if (!write_pass_errors(t.open_error, t.read_error, t.decoding)) return -1;
    std::printf("快速统计: %" PRId64 " 行 (扫描 %" PRId64 " 行)\n", t.counted, t.scanned);
    return t.counted;
}

std::int64_t parse_file_fast(const char* path) {
    write_level_note();
    return write_fast_summary(tally_file_fast(path));
}

}  // namespace nqbench

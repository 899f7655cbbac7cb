#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "../common/dispatch.h"
#include "full_lines.h"

namespace nqbench {

namespace {

// A chunk's terminator is at most the byte just past the data, the slack's first: the padded
// scans read padded_scan_reach bytes past it.
static_assert(1 + padded_scan_reach <= storage_slack);

// Reads every chunk of the file with the level's steps: the whole lines straight from the
// storage, the rest, as read_chunk hands them out, one at a time.
void tally_lines(const level_entry& e, line_source* src, full_tally* t) {
    line_chunk chunk{nullptr, 0, 0};
    for (;;) {
        e.parse_whole_lines(src, t);
        if (read_chunk(src, &chunk) == 0) break;
        trim_line_end(chunk.text, chunk.text + chunk.length);
        e.parse_chunk(chunk.text, t);
    }
}

}  // namespace

full_tally tally_file_full(const char* path, simd_level level) {
    const level_entry& e = entry_for(level);
    return tally_over_file<full_tally>(path, true, [&e](line_source* src, full_tally* t) {
        src->level = e.level;
        tally_lines(e, src, t);
    });
}

full_tally tally_file_full(const char* path) { return tally_file_full(path, running_level()); }

std::int64_t write_full_summary(const full_tally& t) {
    if (!write_pass_errors(t.open_error, t.read_error)) return -1;
    std::printf("完整解析: %" PRId64 " 成功, %" PRId64 " 失败\n", t.succeeded, t.failed);
    return t.succeeded;
}

std::int64_t parse_file_full(const char* path) {
    write_level_note();
    return write_full_summary(tally_file_full(path));
}

}  // namespace nqbench

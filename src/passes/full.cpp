#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "full_lines.h"

namespace nqbench {

namespace {

// Every line in the storage has storage_slack bytes after it, enough for the padded scans.
static_assert(storage_slack >= padded_reach);

// Reads every chunk of the file: the whole lines straight from the storage, the rest, as
// read_chunk hands them out, one at a time.
template <void (*parse_whole)(line_source*, full_tally*),
          void (*parse_chunk)(const char*, full_tally*)>
void tally_lines(line_source* src, full_tally* t) {
    line_chunk chunk{nullptr, 0};
    for (;;) {
        parse_whole(src, t);
        if (read_chunk(src, &chunk) == 0) break;
        trim_line_end(chunk.text, chunk.text + chunk.length);
        parse_chunk(chunk.text, t);
    }
}

}  // namespace

full_tally tally_file_full(const char* path) {
    return tally_over_file<full_tally>(path, true, [](line_source* src, full_tally* t) {
#if defined(__x86_64__)
        if (has_avx2_scans()) return tally_lines<parse_whole_lines_avx2, parse_text_avx2>(src, t);
#endif
        tally_lines<parse_whole_lines<padded_baseline_scans>, parse_text<padded_baseline_scans>>(
            src, t);
    });
}

std::int64_t parse_file_full(const char* path) {
    full_tally t = tally_file_full(path);
    if (!write_pass_errors(t.open_error, t.read_error)) return -1;
    std::printf("完整解析: %" PRId64 " 成功, %" PRId64 " 失败\n", t.succeeded, t.failed);
    return t.succeeded;
}

}  // namespace nqbench

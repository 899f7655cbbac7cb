/*
 * Runs a tally and turns it into output: errors on standard error, then a summary on standard
 * output, with the count as the result. Both kinds of pass share one error step, and only a failed
 * open suppresses the summary and returns -1, which keeps it distinct from a count of 0.
 */
#include "pass_report.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/levels.h"

namespace nqbench {

namespace {

void write_error(const char* what, int error) {
    // perror takes its reason from errno, so the code kept in the tally is put back first.
    errno = error;
    std::perror(what);
}

// The errors of a tally, before its summary line; false when the pass could not start.
bool write_pass_errors(int open_error, int read_error, const decode_record& decoding) {
    if (open_error != 0) {
        write_error("fopen", open_error);
        return false;
    }
    // A decoder fault hides a read error, so at most one is reported; either way the summary of
    // what was counted follows.
    if (decoding.fault[0] != 0) {
        std::fprintf(stderr, "%s: %s\n", decoding.format, decoding.fault);
    } else if (read_error != 0) {
        write_error("read", read_error);
    }
    return true;
}

}  // namespace

void write_level_note() {
    simd_level fixed = simd_level::scalar;
    // fixed is compared only after fixed_level returns true.
    if (fixed_level(&fixed) && running_level() != fixed) {
        std::fprintf(stderr, "注意: 此处理器不支持 %s, 改用 %s\n", level_name(fixed),
                     running_level_name());
    }
}

std::int64_t write_fast_summary(const fast_tally& t) {
    if (!write_pass_errors(t.open_error, t.read_error, t.decoding)) return -1;
    std::printf("快速统计: %" PRId64 " 行 (扫描 %" PRId64 " 行)\n", t.counted, t.scanned);
    return t.counted;
}

std::int64_t write_full_summary(const full_tally& t) {
    if (!write_pass_errors(t.open_error, t.read_error, t.decoding)) return -1;
    std::printf("完整解析: %" PRId64 " 成功, %" PRId64 " 失败\n", t.succeeded, t.failed);
    return t.succeeded;
}

std::int64_t parse_file_fast(const char* path) {
    write_level_note();
    return write_fast_summary(tally_file_fast(path));
}

std::int64_t parse_file_full(const char* path) {
    write_level_note();
    return write_full_summary(tally_file_full(path));
}

}  // namespace nqbench

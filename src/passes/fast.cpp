#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "kernels.h"
#include "line_source.h"
#include "passes.h"

namespace {

// Whether the first non-blank byte of the text is '#'. Blanks are no marks, so the marks of
// the whole text are those counted from there.
bool is_comment(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && is_blank(byte_at(text + i))) ++i;
    return i < length && byte_at(text + i) == '#';
}

struct fast_tally {
    std::int64_t scanned;
    std::int64_t counted;
};

void judge(fast_tally* t, const char* text, std::size_t length, mark_counts c) {
    ++t->scanned;
    t->counted += c.markers > 2 && c.stops > 0 && !is_comment(text, length);
}

// Judges the ordinary lines from src->next on: whole lines that end at an LF within the chunk
// limit, while a whole window lies in the storage. Their marks come from the index, and where
// one line ends the next begins, so each rank is taken once. Anything else (a long line, a zero
// byte, the storage's end) is left to next_chunk.
__attribute__((always_inline)) inline void judge_lines(line_source* src, const mark_index* index,
                                                       fast_tally* t) {
    const char* storage = src->storage;
    auto at = static_cast<std::size_t>(src->next - storage);
    auto stop = static_cast<std::size_t>(src->filled - storage);
    if (stop - at < chunk_limit) return;
    unsigned markers = rank(index->markers, index->markers_before, at);
    unsigned stops = rank(index->stops, index->stops_before, at);
    for (;;) {
        std::size_t lf = next_break(src->breaks, at);
        if (lf - at >= chunk_limit || byte_at(storage + lf) != '\n') break;
        unsigned markers_to = rank(index->markers, index->markers_before, lf);
        unsigned stops_to = rank(index->stops, index->stops_before, lf);
        judge(t, storage + at, lf + 1 - at, {markers_to - markers, stops_to - stops});
        markers = markers_to;
        stops = stops_to;
        at = lf + 1;
        if (stop - at < chunk_limit) break;
    }
    src->next = src->storage + at;
}

// The source indexes the storage's marks with each refill; each chunk is then judged from the
// index where it lies, without a terminator written after it.
__attribute__((always_inline)) inline fast_tally tally_chunks(line_source* src, mark_index* index) {
    fast_tally t{0, 0};
    char* start = nullptr;
    chunk_extent e{0, 0};
    for (;;) {
        judge_lines(src, index, &t);
        if (next_chunk(src, &start, &e) == 0) break;
        auto at = static_cast<std::size_t>(start - src->storage);
        std::size_t window = std::min(static_cast<std::size_t>(src->filled - start), chunk_limit);
        judge(&t, start, e.length, count_indexed_marks(src->storage, index, at, window, e));
    }
    return t;
}

#if defined(__x86_64__)
// The same loop with the processor's popcnt and tzcnt, where the AVX2 kernels run.
__attribute__((target("popcnt,bmi"))) fast_tally tally_chunks_popcnt(line_source* src,
                                                                     mark_index* index) {
    return tally_chunks(src, index);
}
#endif

}  // namespace

std::int64_t parse_file_fast(const char* path) {
    char storage[line_storage_size + storage_slack];
    break_map breaks;
    mark_index index;
    line_source src;
    if (open_lines(&src, path, storage, sizeof storage, &breaks, &index) == 0) return -1;

#if defined(__x86_64__)
    fast_tally t = src.level == simd_level::avx2 ? tally_chunks_popcnt(&src, &index)
                                                 : tally_chunks(&src, &index);
#else
    fast_tally t = tally_chunks(&src, &index);
#endif
    close_lines(&src);

    std::printf("快速统计: %ld 行 (扫描 %ld 行)\n", static_cast<long>(t.counted),
                static_cast<long>(t.scanned));
    return t.counted;
}

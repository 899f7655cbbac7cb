// The SSE2 level: the kernels and the term reader's scans over 16-byte blocks. Every x86-64
// processor runs it. (Nothing here is of x86-64 alone but this guard: a 32-bit x86 build that
// asks the processor for SSE2 would say the target here, as level_avx2.cpp does its own.)
#if defined(__x86_64__)

#include "../common/dispatch.h"
#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench {

namespace {

bool runs_sse2(const cpu_answers& cpu) { return cpu.sse2; }

void map_lines_sse2(const char* p, std::size_t n, break_map* map) {
    map_words(p, n, map, line_break_bits_sse2);
}

void parse_whole_lines_sse2(line_source* src, full_tally* t) {
    parse_whole_lines<padded_baseline_scans>(src, t);
    t->level = simd_level::sse2;
}

const char* read_term_sse2(const char* text, const char** term) {
    return read_term_with(padded_baseline_scans{}, text, term);
}

int parse_line_sse2(const char* line, quad* q) {
    return parse_line_with(padded_baseline_scans{}, line, q);
}

}  // namespace

const level_entry sse2_entry{
    .level = simd_level::sse2,
    .runs_on = runs_sse2,
    .map_lines = map_lines_sse2,
    .map_marks = mark_words<mark_word_sse2>,
    .walk_fast = walk_fast<mark_word_sse2, simd_level::sse2>,
    .parse_whole_lines = parse_whole_lines_sse2,
    .parse_chunk = parse_text<padded_baseline_scans>,
    .read_term_padded = read_term_sse2,
    .parse_line_padded = parse_line_sse2,
};

}  // namespace nqbench

#endif

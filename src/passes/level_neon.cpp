// The NEON level: the kernels and the term reader's scans over 16-byte blocks. Every aarch64
// processor runs it.
#if defined(__aarch64__)

#include "../common/dispatch.h"
#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench {

namespace {

bool runs_neon(const cpu_answers& cpu) { return cpu.neon; }

void map_lines_neon(const char* p, std::size_t n, break_map* map) {
    map_words(p, n, map, line_break_bits_neon);
}

void parse_whole_lines_neon(line_source* src, full_tally* t) {
    parse_whole_lines<padded_baseline_scans>(src, t);
    t->level = simd_level::neon;
}

const char* read_term_neon(const char* text, const char** term) {
    return read_term_with(padded_baseline_scans{}, text, term);
}

int parse_line_neon(const char* line, quad* q) {
    return parse_line_with(padded_baseline_scans{}, line, q);
}

}  // namespace

const level_entry neon_entry{
    .level = simd_level::neon,
    .runs_on = runs_neon,
    .map_lines = map_lines_neon,
    .map_marks = mark_words<mark_word_neon>,
    .walk_fast = walk_fast<mark_word_neon, simd_level::neon>,
    .parse_whole_lines = parse_whole_lines_neon,
    .parse_chunk = parse_text<padded_baseline_scans>,
    .read_term_padded = read_term_neon,
    .parse_line_padded = parse_line_neon,
};

}  // namespace nqbench

#endif

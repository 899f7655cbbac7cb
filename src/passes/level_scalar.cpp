// The scalar level, which every processor runs: the kernels and the term reader's scans a word
// at a time (common/swar.h).
#include "../common/dispatch.h"
#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench {

namespace {

bool runs_anywhere(const cpu_answers&) { return true; }

void map_lines_scalar(const char* p, std::size_t n, break_map* map) {
    map_words(p, n, map, line_break_bits_swar);
}

void parse_whole_lines_scalar(line_source* src, full_tally* t) {
    parse_unmapped_lines<line_swar_scans>(src, t);
    t->level = simd_level::scalar;
}

const char* read_term_scalar(const char* text, const char** term) {
    return read_term_with(padded_swar_scans{}, text, term);
}

int parse_line_scalar(const char* line, quad* q) {
    return parse_line_with(padded_swar_scans{}, line, q);
}

}  // namespace

const level_entry scalar_entry{
    .level = simd_level::scalar,
    .runs_on = runs_anywhere,
    .map_lines = map_lines_scalar,
    .map_marks = mark_words<mark_word_swar>,
    .walk_fast = walk_fast_by_chunks<simd_level::scalar>,
    .full_pass_maps = false,
    .parse_whole_lines = parse_whole_lines_scalar,
    .parse_chunk = parse_text<padded_swar_scans>,
    .read_term_padded = read_term_scalar,
    .parse_line_padded = parse_line_scalar,
};

}  // namespace nqbench

// The scalar level, which every processor runs: the kernels and the term reader's scans a word
// at a time (common/swar.h).
#define NQBENCH_LEVEL_NS scalar

#include "../common/dispatch.h"
#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench::inline scalar {
namespace {

bool runs_anywhere(const cpu_answers&) { return true; }

void map_lines_scalar(const char* p, std::size_t n, break_map* map) {
    map_blocks(p, n, map, line_break_bits_swar);
}

// Whether the full pass maps the breaks. On 32-bit targets it reads the lines as they lie
// (parse_unmapped_lines): there the map, 4 bytes a compare, costs nearly as much as the term
// scans (45% of the mapped pass's instructions on the i686 dump), and the mapped walk in its
// place takes 1.25-1.29x the time on the dump and CR LF, 1.17-1.21x where the C library's scans
// have no SSE2 either, as on the processors that run this level; short lines 0.98-1.12x. With
// such a library, though, the unmapped walk's long lines, read as chunks by those scans, take
// 1.40-1.45x the mapped walk's time. On 64-bit targets, where this level runs only in a build
// fixed to it, the map costs less than reading one line at a time loses on short lines, which
// the mapped walk parses two at a time: 1.13-1.25x the time on x86-64 without the map (the dump
// 0.91-0.96x).
constexpr bool maps_breaks = sizeof(swar_word) == 8;

void parse_whole_lines_scalar(line_source* src, full_tally* t) {
    if constexpr (maps_breaks) {
        parse_whole_lines<padded_swar_scans>(src, t);
    } else {
        parse_unmapped_lines<line_swar_scans>(src, t);
    }
    t->level = simd_level::scalar;
}

const char* read_term_scalar(const char* text, const char** term) {
    return read_term_with(padded_swar_scans{}, text, term);
}

int parse_line_scalar(const char* line, quad* q) {
    return parse_line_with(padded_swar_scans{}, line, q);
}

}  // namespace
}  // namespace nqbench::inline scalar

namespace nqbench {

// External, for the table of levels (dispatch.cpp).
extern const level_entry scalar_entry{
    .level = simd_level::scalar,
    .runs_on = runs_anywhere,
    .map_lines = map_lines_scalar,
    .map_marks = mark_blocks<mark_block_swar>,
    .walk_fast = walk_fast_by_chunks<simd_level::scalar>,
    .maps_breaks = maps_breaks,
    .parse_whole_lines = parse_whole_lines_scalar,
    .parse_chunk = parse_text<padded_swar_scans>,
    .read_term_padded = read_term_scalar,
    .parse_line_padded = parse_line_scalar,
    .scans = {.iri_end = iri_end_of<padded_swar_scans>,
              .string_end = string_end_of<padded_swar_scans>,
              .label_end = label_end_of<padded_swar_scans>,
              .iri_end_in_window = nullptr,
              .string_end_in_window = nullptr,
              .label_end_in_window = nullptr,
              .read_delimited_quad = nullptr},
};

}  // namespace nqbench

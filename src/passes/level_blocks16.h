// A level over 16-byte blocks, SSE2's or NEON's, written once over the level's two kernels: its
// file says its target, includes this, and builds its entry with blocks16_entry. The two are
// alike by design, as the baseline scans (scan.h) are one loop over either's blocks.
#pragma once

#include "../common/simd.h"

#if !defined(NQBENCH_HAS_SSE2) && !defined(NQBENCH_HAS_NEON)
#error "only for the files of the levels over 16-byte blocks"
#endif

#include <cstddef>
#include <cstdint>

#include "../common/dispatch.h"
#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

template <std::uint64_t (*line_break_bits)(const char*)>
void map_lines_by_blocks16(const char* p, std::size_t n, break_map* map) {
    map_blocks(p, n, map, [](const char* at) { return line_break_bits(at); });
}

template <simd_level level>
void parse_whole_lines_by_blocks16(line_source* src, full_tally* t) {
    parse_whole_lines<padded_baseline_scans>(src, t);
    t->level = level;
}

inline const char* read_term_by_blocks16(const char* text, const char** term) {
    return read_term_with(padded_baseline_scans{}, text, term);
}

inline int parse_line_by_blocks16(const char* line, quad* q) {
    return parse_line_with(padded_baseline_scans{}, line, q);
}

// The entry of the level, given the processor's answer for it, its kernel of the break map's
// bits and that of the fast pass's marks (kernels.h).
template <simd_level level, bool (*runs_on)(const cpu_answers&),
          std::uint64_t (*line_break_bits)(const char*), mark_block (*mark)(const char*)>
constexpr level_entry blocks16_entry() {
    return {
        .level = level,
        .runs_on = runs_on,
        .map_lines = map_lines_by_blocks16<line_break_bits>,
        .map_marks = mark_blocks<mark>,
        .walk_fast = walk_fast<mark, level>,
        .maps_breaks = true,
        .parse_whole_lines = parse_whole_lines_by_blocks16<level>,
        .parse_chunk = parse_text<padded_baseline_scans>,
        .read_term_padded = read_term_by_blocks16,
        .parse_line_padded = parse_line_by_blocks16,
        .scans = {.iri_end = iri_end_of<padded_baseline_scans>,
                  .string_end = string_end_of<padded_baseline_scans>,
                  .label_end = label_end_of<padded_baseline_scans>,
                  .iri_end_in_window = nullptr,
                  .string_end_in_window = nullptr,
                  .label_end_in_window = nullptr,
                  .read_delimited_quad = nullptr},
    };
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

// The AVX2 level: the kernels and the term reader's scans over 32-byte blocks, the full pass's
// window over a short line's 64 bytes, and the processor's popcnt, tzcnt and bzhi, which the
// AVX2 processors have. The file says its own target, for every function in it, the steps of
// the reader and the walks that its headers define included, so that they all inline into one
// loop whichever the compiler (clang inlines no function of one target into one of another).
// What it defines runs only where runs_avx2 says so.
#if defined(__x86_64__)
#define NQBENCH_LEVEL_NS avx2

// The system's headers before the target: what is built for AVX2 is this file's own.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif
#define NQBENCH_LEVEL_AVX2

#include "../common/dispatch.h"
#include "../parse/reader.h"
#include "../parse/scan_avx2.h"
#include "fast_walk.h"
#include "full_lines.h"
#include "kernels.h"

namespace nqbench::inline avx2 {
namespace {

// A short line starts inside the data, at its last byte at the latest.
static_assert(window_reach - 1 <= storage_slack);

// AVX2, with the popcnt, BMI1 and BMI2 instructions that every AVX2 processor has and this code
// uses too, and a system that saves the YMM registers.
bool runs_avx2(const cpu_answers& cpu) {
    return cpu.avx && cpu.xsave && cpu.saves_ymm && cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.bmi2;
}

void map_lines_avx2(const char* p, std::size_t n, break_map* map) {
    map_blocks(p, n, map, line_break_bits_avx2);
}

void parse_whole_lines_avx2(line_source* src, full_tally* t) {
    parse_whole_lines<padded_avx2_scans, window_avx2_at, window_bytes>(src, t);
    t->level = simd_level::avx2;
}

const char* read_term_avx2(const char* text, const char** term) {
    return read_term_with(padded_avx2_scans{}, text, term);
}

int parse_line_avx2(const char* line, quad* q) {
    return parse_line_with(padded_avx2_scans{}, line, q);
}

}  // namespace
}  // namespace nqbench::inline avx2

namespace nqbench {

// External, for the table of levels (dispatch.cpp).
extern const level_entry avx2_entry{
    .level = simd_level::avx2,
    .runs_on = runs_avx2,
    .map_lines = map_lines_avx2,
    .map_marks = mark_blocks<mark_block_avx2>,
    .walk_fast = walk_fast<mark_block_avx2, simd_level::avx2>,
    .maps_breaks = true,
    .parse_whole_lines = parse_whole_lines_avx2,
    .parse_chunk = parse_text<padded_avx2_scans>,
    .read_term_padded = read_term_avx2,
    .parse_line_padded = parse_line_avx2,
    .scans = {.iri_end = iri_end_of<padded_avx2_scans>,
              .string_end = string_end_of<padded_avx2_scans>,
              .label_end = label_end_of<padded_avx2_scans>,
              .iri_end_in_window = iri_end_in_window<window_avx2_at>,
              .string_end_in_window = string_end_in_window<window_avx2_at>,
              .label_end_in_window = label_end_in_window<window_avx2_at>,
              .read_delimited_quad = read_delimited_quad_in_window<window_avx2_at>},
};

}  // namespace nqbench

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

// The SSE2 level: the kernels and the term reader's scans over 16-byte blocks. Every x86-64
// processor runs it; on 32-bit x86 it runs where the processor has SSE2 (cpu.h), and this file
// says its own target, for every function in it, as level_avx2.cpp does.
#if defined(__x86_64__) || defined(__i386__)

// The system's headers before the target: what is built for SSE2 is this file's own.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/dispatch.h"

#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
// g++ warns that the scans' lambdas, which return vectors, would pass them in another way
// than code without SSE2: every one of them is inlined into this file's functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define NQBENCH_LEVEL_SSE2
#endif

#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench {

namespace {

bool runs_sse2(const cpu_answers& cpu) { return cpu.sse2; }

void map_lines_sse2(const char* p, std::size_t n, break_map* map) {
    // Through a lambda of this file's own: the address of the inline function itself would make
    // it a shared symbol where the compiler builds it out of line (see below).
    map_words(p, n, map, [](const char* at) { return line_break_bits_sse2(at); });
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

// Of this file's own, as every function built here for SSE2 is (see level_avx2.cpp): the
// templates' copies, and that of an inline function whose address a template takes, would be
// shared symbols, which the linker may take for another file's.
NQBENCH_INLINE mark_word mark_sse2(const char* p) { return mark_word_sse2(p); }

void map_marks_sse2(const char* p, std::size_t words, mark_word* map) {
    mark_words<mark_sse2>(p, words, map);
}

void parse_chunk_sse2(const char* text, full_tally* t) {
    parse_text<padded_baseline_scans>(text, t);
}

}  // namespace

const level_entry sse2_entry{
    .level = simd_level::sse2,
    .runs_on = runs_sse2,
    .map_lines = map_lines_sse2,
    .map_marks = map_marks_sse2,
    .walk_fast = walk_fast<mark_sse2, simd_level::sse2>,
    .full_pass_maps = true,
    .parse_whole_lines = parse_whole_lines_sse2,
    .parse_chunk = parse_chunk_sse2,
    .read_term_padded = read_term_sse2,
    .parse_line_padded = parse_line_sse2,
};

}  // namespace nqbench

#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#endif

#endif

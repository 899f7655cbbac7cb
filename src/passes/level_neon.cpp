// The NEON level: the kernels and the term reader's scans over 16-byte blocks. Every aarch64
// processor runs it; on 32-bit ARM it runs where the processor has NEON (cpu.h), and this file
// says its own target, for every function in it, as level_avx2.cpp does.
#if defined(__aarch64__) || defined(__arm__)

// The system's headers before the target: what is built for NEON is this file's own. (32-bit
// ARM's arm_neon.h says the target for its own intrinsics under g++; clang's reads only in a
// file built for NEON, as CMakeLists.txt builds this one under clang.)
#if defined(__arm__) && defined(__clang__) && !defined(__ARM_NEON)
#error "clang builds the NEON level for 32-bit ARM with -mfpu=neon"
#endif
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/dispatch.h"

#if defined(__arm__)
#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("fpu=neon")
#endif
#define NQBENCH_LEVEL_NEON
#endif

#include "fast_walk.h"
#include "full_lines.h"

namespace nqbench {

namespace {

bool runs_neon(const cpu_answers& cpu) { return cpu.neon; }

void map_lines_neon(const char* p, std::size_t n, break_map* map) {
    // Through a lambda of this file's own: the address of the inline function itself would make
    // it a shared symbol where the compiler builds it out of line (see below).
    map_words(p, n, map, [](const char* at) { return line_break_bits_neon(at); });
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

// Of this file's own, as every function built here for NEON is (see level_avx2.cpp): the
// templates' copies, and that of an inline function whose address a template takes, would be
// shared symbols, which the linker may take for another file's.
NQBENCH_INLINE mark_word mark_neon(const char* p) { return mark_word_neon(p); }

void map_marks_neon(const char* p, std::size_t words, mark_word* map) {
    mark_words<mark_neon>(p, words, map);
}

void parse_chunk_neon(const char* text, full_tally* t) {
    parse_text<padded_baseline_scans>(text, t);
}

}  // namespace

const level_entry neon_entry{
    .level = simd_level::neon,
    .runs_on = runs_neon,
    .map_lines = map_lines_neon,
    .map_marks = map_marks_neon,
    .walk_fast = walk_fast<mark_neon, simd_level::neon>,
    .full_pass_maps = true,
    .parse_whole_lines = parse_whole_lines_neon,
    .parse_chunk = parse_chunk_neon,
    .read_term_padded = read_term_neon,
    .parse_line_padded = parse_line_neon,
};

}  // namespace nqbench

#if defined(__arm__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#endif

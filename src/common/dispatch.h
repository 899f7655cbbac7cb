// The one table of entry points per level, through which every pass and every padded entry
// point runs, and the one choice of a level from the processor's answers (cpu.h). Each level
// keeps its kernels in a file of its own, built for its instruction set (src/passes/level_*.cpp),
// which defines the level's entry; dispatch.cpp lists the entries, best first. A new level is a
// value of simd_level (levels.h), its name and its line in that list, its entry's declaration
// here, its file, and that file in CMakeLists.txt; and an answer of its own in cpu.h, where the
// processor must be asked more.
#pragma once

#include <cstddef>

#include "cpu.h"
#include "levels.h"

namespace nqbench {

struct break_map;
struct mark_word;
struct line_source;
struct fast_tally;
struct full_tally;
struct quad;

struct level_entry {
    simd_level level;
    // Whether a processor that gives these answers runs the level's kernels.
    bool (*runs_on)(const cpu_answers& cpu);
    // The break map of p[0, n) (storage.h).
    void (*map_lines)(const char* p, std::size_t n, break_map* map);
    // The fast pass's marks of `words` words from p, for the tests and the benchmarks.
    void (*map_marks)(const char* p, std::size_t words, mark_word* map);
    // The fast pass's walk over an open line source: fills the tally's counts, and its `level`
    // with the level of the code that ran.
    void (*walk_fast)(line_source* src, fast_tally* t);
    // Whether the full pass maps the breaks of each refill before it walks the lines (map_lines),
    // or finds each line's end after its terms (parse_unmapped_lines).
    bool full_pass_maps;
    // The full pass's steps: the whole lines from the source's next chunk on, to the tally
    // (with `level`, likewise), and a trimmed chunk that read_chunk handed out.
    void (*parse_whole_lines)(line_source* src, full_tally* t);
    void (*parse_chunk)(const char* text, full_tally* t);
    // read_term_padded and parse_line_padded (parse.h).
    const char* (*read_term_padded)(const char* text, const char** term);
    int (*parse_line_padded)(const char* line, quad* q);
};

// The levels' entries, each defined in the level's file where this build holds it.
extern const level_entry scalar_entry;
#if defined(__x86_64__) || defined(__i386__)
extern const level_entry sse2_entry;
#endif
#if defined(__x86_64__)
extern const level_entry avx2_entry;
#endif
#if defined(__aarch64__) || defined(__arm__)
extern const level_entry neon_entry;
#endif

// The best level of this build that a processor with these answers runs; scalar at the least.
simd_level pick_level(const cpu_answers& cpu);

// The entry of `wanted` when this processor runs it, else that of the best level it runs.
const level_entry& entry_for(simd_level wanted);

// The entry of running_level().
const level_entry& running_entry();

}  // namespace nqbench

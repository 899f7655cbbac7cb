// The one table of the levels of this build (level_table), with each level's entry points,
// through which every pass and every padded entry point runs, and the one choice of a level from
// the processor's answers (cpu.h). Each level keeps its code in a file of its own, built for its
// instruction set in a namespace of its own (src/passes/level_*.cpp, simd.h), which defines the
// level's entry; dispatch.cpp lists the entries, best first, and the tests, probes, benchmarks
// and fuzzers go over that list. A new level is a value of simd_level (levels.h), its name and
// its entry's line in dispatch.cpp, its file, listed in CMakeLists.txt, and its kernels and
// scans; and an answer of its own in cpu.h, where the processor must be asked more.
#pragma once

#include <cstddef>
#include <span>

#include "../parse/parse.h"
#include "../passes/line_source.h"
#include "../passes/passes.h"
#include "../passes/storage.h"
#include "cpu.h"
#include "levels.h"

namespace nqbench {

// A level's term scans out of line (reader.h), for the tests and the benchmarks, which run them
// at every level alike.
struct level_scans {
    // The padded scans, which read_term_padded and parse_line_padded run.
    const char* (*iri_end)(const char* p);
    const char* (*string_end)(const char* p);
    const char* (*label_end)(const char* p);
    // The same from p over the window of the short line that starts at `start`, for a text
    // whose terminator lies within its 64 bytes, p at or before it; and the delimited read of such
    // a line (read_delimited_quad_in_window). Null where the level reads no windows.
    const char* (*iri_end_in_window)(const char* start, const char* p);
    const char* (*string_end_in_window)(const char* start, const char* p);
    const char* (*label_end_in_window)(const char* start, const char* p);
    int (*read_delimited_quad)(char* line, quad* q);
};

struct level_entry {
    simd_level level;
    // Whether a processor that gives these answers runs the level's kernels.
    bool (*runs_on)(const cpu_answers& cpu);
    // The break map of p[0, n) (map_lines, kernels.h).
    void (*map_lines)(const char* p, std::size_t n, break_map* map);
    // The fast pass's marks of `blocks` blocks from p, for the tests and the benchmarks.
    void (*map_marks)(const char* p, std::size_t blocks, mark_block* map);
    // The fast pass's walk over an open line source: fills the tally's counts, and its `level`
    // with the level of the code that ran.
    void (*walk_fast)(line_source* src, fast_tally* t);
    // Whether the full pass maps the breaks of each refill before it walks the lines (map_lines),
    // or finds each line's end after its terms (parse_unmapped_lines).
    bool maps_breaks;
    // The full pass's steps: the whole lines from the source's next chunk on, to the tally
    // (with `level`, likewise), and a trimmed chunk that read_chunk handed out.
    void (*parse_whole_lines)(line_source* src, full_tally* t);
    void (*parse_chunk)(const char* text, full_tally* t);
    // read_term_padded and parse_line_padded (parse.h).
    const char* (*read_term_padded)(const char* text, const char** term);
    int (*parse_line_padded)(const char* line, quad* q);
    level_scans scans;
};

// The levels of this build, best first: the first that a processor runs is the one it gets.
// Scalar, which every processor runs, is the last.
std::span<const level_entry* const> level_table();

// Whether `value` is that of a level of any target, this build's or another's: the values of
// simd_level run from 0 up, for those that go over every one.
bool is_level(unsigned value);

// The best level of this build that a processor with these answers runs; scalar at the least.
simd_level pick_level(const cpu_answers& cpu);

// The entry of `wanted` when this processor runs it, else that of the best level it runs.
const level_entry& entry_for(simd_level wanted);

// The entry of running_level().
const level_entry& running_entry();

}  // namespace nqbench

// The full pass's walk over the lines of its storage, written once over the term reader's scans
// and compiled for each: here for the baseline scans (full.cpp), and for the AVX2 ones in a file
// compiled for AVX2 processors (full_avx2.cpp). Every step is inlined into the function that
// runs the walk.
#pragma once

#include <cstddef>

#include "../parse/parse.h"
#include "../parse/reader.h"
#include "line_source.h"
#include "passes.h"

namespace nqbench {

NQBENCH_INLINE bool is_line_end(unsigned b) { return b == '\n' || b == '\r'; }

// Cuts the LF and CR bytes before `end`, never the text's first byte.
NQBENCH_INLINE void trim_line_end(char* text, char* end) {
    for (; end > text + 1 && is_line_end(byte_at(end - 1)); --end) end[-1] = 0;
}

// The pass measures splitting each line into its terms, so the quad it fills must be filled:
// the compiler is told that it is read, lest it drop the reads whose results go unused.
NQBENCH_INLINE void keep(const quad* q) { __asm__ volatile("" : : "m"(*q)); }

NQBENCH_INLINE void count(full_tally* t, int found) {
    t->succeeded += found;
    t->failed += 1 - found;
}

// Parses a trimmed, zero-terminated chunk of the storage unless it is blank or a comment.
// The storage's slack follows every chunk, so the padded scans may read past its end.
template <typename Scans>
NQBENCH_INLINE void parse_text(const char* text, full_tally* t) {
    const char* p = skip_blanks(text);
    if (byte_at(p) == 0 || byte_at(p) == '#') return;
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line_with(Scans{}, text, &q);
    keep(&q);
    count(t, found);
}

// Where the walk over the storage's whole lines stands. The walk keeps it in locals, which stay
// in registers: read through the line source, each field would be loaded again after every
// terminator stored, as a store through char* may change any of them.
struct line_walk {
    char* storage;
    const break_map* breaks;
    std::size_t stop;  // end of the bytes read
    std::size_t at;    // where the next line starts
};

// Whether the chunk at w->at is a whole line: one that ends at an LF in the bytes read, within
// the chunk limit. If so, stores where the LF is.
NQBENCH_INLINE bool whole_line(const line_walk* w, std::size_t* lf) {
    if (w->at >= w->stop) return false;  // no bytes are left, nor a map before the first refill
    *lf = next_break(w->breaks, w->at);
    return *lf < w->stop && *lf - w->at < chunk_limit && byte_at(w->storage + *lf) == '\n';
}

// A line to parse, in place.
struct line_span {
    const char* first;   // its first byte that is not a blank, where a term may start
    const char* start;   // its first byte
    std::size_t length;  // its bytes before the terminator
};

// Terminates the whole line at w->at, its LF at `lf`, trims it and moves past it; stores it and
// returns true when it is to be parsed, false when it is blank or a comment. A chunk of one LF
// keeps it, and is blank. The first break is the LF, so only CRs can stand before it. The
// parser skips the blanks before a term itself, so starting it at the first term changes nothing
// but the work.
NQBENCH_INLINE bool take_line(line_walk* w, std::size_t lf, line_span* line) {
    char* text = w->storage + w->at;
    char* end = w->storage + lf;
    w->at = lf + 1;
    if (end == text) return false;
    *end = 0;
    while (end > text + 1 && byte_at(end - 1) == '\r') *--end = 0;
    const char* p = skip_blanks(text);
    *line = line_span{p, text, lf - static_cast<std::size_t>(text - w->storage)};
    return byte_at(p) != 0 && byte_at(p) != '#';
}

// Two lines that each end within a window of their start, read with the window's scans. A
// function of its own, so that its registers do not crowd the loop that calls it.
template <auto window_at>
__attribute__((noinline)) void parse_two_short_lines(const line_span* a, const line_span* b,
                                                     quad* qa, quad* qb, int found[2]) {
    parse_two_lines_with(window_at(a->start), window_at(b->start), a->first, b->first, qa, qb,
                         found);
}

// Parses the lines from src->next on that are whole lines, as most are, two at a time where it
// can: the chunk is the line, and its LF, trimmed away, is its terminator, so nothing past it
// is written over. Anything else is left to read_chunk. Given window_at, a function that takes
// the scans of a line that ends within window_bytes of its start, two such lines side by side
// are read with those.
template <typename Scans, auto window_at = nullptr, std::size_t window_bytes = 0>
NQBENCH_INLINE void parse_whole_lines(line_source* src, full_tally* t) {
    restore_held_byte(src);
    line_walk w{src->storage, src->breaks, static_cast<std::size_t>(src->filled - src->storage),
                static_cast<std::size_t>(src->next - src->storage)};
    std::int64_t parsed = 0, succeeded = 0;
    std::size_t lf = 0;
    line_span a{nullptr, nullptr, 0}, b{nullptr, nullptr, 0};
    while (whole_line(&w, &lf)) {
        if (!take_line(&w, lf, &a)) continue;
        bool paired = false;
        while (!paired && whole_line(&w, &lf)) paired = take_line(&w, lf, &b);
        quad qa{nullptr, nullptr, nullptr, nullptr, 0};
        quad qb{nullptr, nullptr, nullptr, nullptr, 0};
        if (paired) {
            int found[2];
            if constexpr (window_bytes > 0) {
                if (a.length < window_bytes && b.length < window_bytes) {
                    parse_two_short_lines<window_at>(&a, &b, &qa, &qb, found);
                } else {
                    parse_two_lines_with(Scans{}, Scans{}, a.first, b.first, &qa, &qb, found);
                }
            } else {
                parse_two_lines_with(Scans{}, Scans{}, a.first, b.first, &qa, &qb, found);
            }
            keep(&qa);
            keep(&qb);
            parsed += 2;
            succeeded += found[0] + found[1];
        } else {
            int found = parse_line_with(Scans{}, a.first, &qa);
            keep(&qa);
            parsed += 1;
            succeeded += found;
        }
    }
    src->next = w.storage + w.at;
    t->succeeded += succeeded;
    t->failed += parsed - succeeded;
}

#if defined(__x86_64__)
// The walks over the AVX2 scans (full_avx2.cpp), for AVX2 processors only.
void parse_whole_lines_avx2(line_source* src, full_tally* t);
void parse_text_avx2(const char* text, full_tally* t);
#endif

}  // namespace nqbench

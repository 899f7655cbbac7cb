// The full pass's walk over the lines of its storage, written once over the term reader's scans
// and compiled for each level in the level's file (level_*.cpp). Every step is inlined into the
// function that runs the walk, but for the run of short lines (parse_short_lines), which is a
// function of its own on purpose.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../parse/parse.h"
#include "../parse/reader.h"
#include "line_source.h"
#include "passes.h"

// In the namespace of the level whose file compiles the walk (simd.h).
namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

NQBENCH_INLINE bool is_line_end(unsigned b) { return b == '\n' || b == '\r'; }

// Cuts the LF and CR bytes before `end`, never the text's first byte.
NQBENCH_INLINE void trim_line_end(char* text, char* end) {
    for (; end > text + 1 && is_line_end(byte_at(end - 1)); --end) end[-1] = 0;
}

// The pass measures splitting each line into its terms, so the quad it fills must be filled:
// the compiler is told that it is read, lest it drop the reads whose results go unused.
NQBENCH_INLINE void keep(const quad* q) { __asm__ volatile("" : : "m"(*q)); }

NQBENCH_INLINE void add_result(full_tally* t, int found) {
    t->succeeded += found;
    t->failed += 1 - found;
}

// Parses a trimmed, zero-terminated chunk of the storage unless it is blank or a comment.
// The storage's slack follows every chunk, so the padded scans may read past its end.
template <typename Scans>
NQBENCH_INLINE void parse_text(const char* text, full_tally* t) {
    const char* p = skip_blanks(text);
    if (byte_at(p) == 0 || byte_at(p) == '#') {
        ++t->passed_over;
        return;
    }
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line_with(Scans{}, text, &q);
    keep(&q);
    add_result(t, found);
}

// Where the walk over the storage's whole lines stands. The walk keeps it in locals, which stay
// in registers: read through the line source, each field would be loaded again after every
// terminator stored, as a store through char* may change any of them.
struct line_walk {
    char* storage;
    const break_map* breaks;
    std::size_t at;  // where the next line starts, in the bytes read or at their end
};

// Whether the chunk at w->at is a whole line (is_whole_line); stores where its first break is.
// The break map's first break from anywhere in the bytes read, or from their end, is at their
// end at the latest: the zero byte that follows them (refill_lines).
NQBENCH_INLINE bool whole_line(const line_walk* w, std::size_t* lf) {
    *lf = next_break(w->breaks, w->at);
    return is_whole_line(w->storage, w->at, *lf);
}

// A line to parse, in place.
struct line_span {
    const char* first;   // its first byte that is not a blank, where a term may start
    char* start;         // its first byte
    std::size_t length;  // its bytes before its LF
};

// Terminates the whole line at w->at, its LF at `lf`, trims it and moves past it; stores it and
// returns true when it is to be parsed, false when it is blank or a comment. A chunk of one LF
// keeps it, and is blank. The first break is the LF, so only CRs can stand before it. The
// blanks before the first term are skipped here, once: the pair parser starts at that term.
NQBENCH_INLINE bool take_line(line_walk* w, std::size_t lf, line_span* line) {
    char* text = w->storage + w->at;
    char* end = w->storage + lf;
    w->at = lf + 1;
    if (end == text) return false;
    *end = 0;
    while (byte_at(end - 1) == '\r' && end > text + 1) *--end = 0;
    const char* p = skip_blanks(text);
    *line = line_span{p, text, lf - static_cast<std::size_t>(text - w->storage)};
    return byte_at(p) != 0 && byte_at(p) != '#';
}

// Takes the next two lines to parse into a and b, passing over blank lines and comments, which
// it counts, and returns how many it took: fewer than two only where the whole lines run out.
NQBENCH_INLINE int take_lines(line_walk* w, line_span* a, line_span* b, std::int64_t* passed_over) {
    std::size_t lf = 0;
    for (;;) {
        if (!whole_line(w, &lf)) return 0;
        if (take_line(w, lf, a)) break;
        ++*passed_over;
    }
    for (;;) {
        if (!whole_line(w, &lf)) return 1;
        if (take_line(w, lf, b)) break;
        ++*passed_over;
    }
    return 2;
}

// Lines parsed, how many of them held a statement, and the blank lines and comments passed
// over.
struct line_count {
    std::int64_t parsed;
    std::int64_t succeeded;
    std::int64_t passed_over;
};

template <typename Scans>
NQBENCH_INLINE void parse_one(const Scans& s, const line_span* a, line_count* n) {
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line_with(s, a->first, &q);
    keep(&q);
    n->parsed += 1;
    n->succeeded += found;
}

template <typename Scans>
NQBENCH_INLINE void parse_two(const Scans& sa, const Scans& sb, const line_span* a,
                              const line_span* b, line_count* n) {
    quad qa{nullptr, nullptr, nullptr, nullptr, 0};
    quad qb{nullptr, nullptr, nullptr, nullptr, 0};
    int found[2];
    parse_two_lines_with(sa, sb, a->first, b->first, &qa, &qb, found);
    keep(&qa);
    keep(&qb);
    n->parsed += 2;
    n->succeeded += found[0] + found[1];
}

// parse_two over two lines' windows, which read the statements that most short lines
// hold from their delimiters alone (read_delimited_quad); a line the delimiters do not read is left
// to the reader.
template <typename Window>
NQBENCH_INLINE void parse_delimited_two(const Window& sa, const Window& sb, const line_span* a,
                                        const line_span* b, line_count* n) {
    quad qa, qb;  // filled in full where read
    bool delimited_a = read_delimited_quad(sa, a->first, &qa);
    bool delimited_b = read_delimited_quad(sb, b->first, &qb);
    if (delimited_a && delimited_b) {
        keep(&qa);
        keep(&qb);
        n->parsed += 2;
        n->succeeded += 2;
        return;
    }
    if (!delimited_a && !delimited_b) return parse_two(sa, sb, a, b, n);
    keep(delimited_a ? &qa : &qb);
    n->parsed += 1;
    n->succeeded += 1;
    if (delimited_a) {
        parse_one(sb, b, n);
    } else {
        parse_one(sa, a, n);
    }
}

template <std::size_t window_bytes>
NQBENCH_INLINE bool both_short(const line_span* a, const line_span* b) {
    return a->length < window_bytes && b->length < window_bytes;
}

// Whether the line at w->at is a short one the delimiters read, as nearly every line in a run of
// short lines is: a whole line (is_whole_line) of 1 to window_bytes - 1 bytes before its LF, with
// no CR before the LF, whose first byte lies above '#' (none of a blank, the terminator, '!', '"'
// or
// '#'). If so, stores it, with its LF still in place, and moves past it: take_line would take it
// the same, but for the terminator. (A window is far shorter than a chunk: the compilers drop the
// test of the limit.)
template <std::size_t window_bytes>
NQBENCH_INLINE bool find_short_line(line_walk* w, line_span* line) {
    static_assert(window_bytes <= chunk_limit);
    std::size_t length = break_within_block(w->breaks, w->at);
    if (length - 1 >= window_bytes - 1) return false;
    char* text = w->storage + w->at;
    if (!is_whole_line(text, 0, length) || byte_at(text + length - 1) == '\r') return false;
    if (byte_at(text) <= '#') return false;
    w->at += length + 1;
    *line = line_span{text, text, length};
    return true;
}

// Parses a and b, two lines that each end within a window of their start, from the window's
// delimiters or with its scans, and the pairs after them for as long as both lines are as short.
// Returns what take_lines returned for the pair that ended the run, which it leaves in a and b.
// A function of its own, entered once a run: its registers do not crowd the loop that calls
// it, nor do its saves and restores cost each pair.
//
// The window's loads cover the line's terminator. Stored just before them, the terminator would
// make them wait until the store is written to the cache, as a load cannot take its bytes from a
// narrower store still on its way; so the windows of lines the delimiters read are loaded first,
// over the LF, which the window's scans stop at too, and the terminators are stored after. Gains:
// without the windows short lines take 2.07-2.15x the time at AVX2 (the dump 1-2% less).
template <auto window_at, std::size_t window_bytes>
__attribute__((noinline)) int parse_short_lines(line_walk* walk, line_span* a, line_span* b,
                                                line_count* counts) {
    line_walk w = *walk;
    line_count n = *counts;
    line_span la = *a, lb = *b;
    auto wa = window_at(la.start);
    auto wb = window_at(lb.start);
    int taken = 2;
    for (;;) {
        parse_delimited_two(wa, wb, &la, &lb, &n);
        std::size_t at = w.at;
        if (find_short_line<window_bytes>(&w, &la) && find_short_line<window_bytes>(&w, &lb)) {
            wa = window_at(la.start);
            wb = window_at(lb.start);
            la.start[la.length] = 0;
            lb.start[lb.length] = 0;
            continue;
        }
        w.at = at;
        // Counted where the caller keeps them, as rare as they are in a run: no register.
        taken = take_lines(&w, &la, &lb, &counts->passed_over);
        if (taken < 2 || !both_short<window_bytes>(&la, &lb)) break;
        wa = window_at(la.start);
        wb = window_at(lb.start);
    }
    *walk = w;
    counts->parsed = n.parsed;
    counts->succeeded = n.succeeded;
    *a = la;
    *b = lb;
    return taken;
}

// Parses the lines from src->next on that are whole lines, as most are, two at a time where it
// can: the chunk is the line, and its LF, trimmed away, is its terminator, so nothing past it
// is written over. Blank lines and comments are counted where they are passed over, and the
// tally's failures are added up once, at the end. Anything else is left to read_chunk. The
// storage is mapped: the pass runs this only after read_chunk has handed out a chunk. Given
// window_at, a function that takes the scans of a line that ends within window_bytes of its start,
// two such lines side by side are read with those.
// Gains: one line at a time takes 1.06-1.15x the time on the dump and CR LF, every mapped level.
template <typename Scans, auto window_at = nullptr, std::size_t window_bytes = 0>
NQBENCH_INLINE void parse_whole_lines(line_source* src, full_tally* t) {
    restore_held_byte(src);
    line_walk w{src->storage, src->breaks, static_cast<std::size_t>(src->next - src->storage)};
    line_count n{0, 0, 0};
    std::size_t lf = 0;
    line_span a{nullptr, nullptr, 0}, b{nullptr, nullptr, 0};
    while (whole_line(&w, &lf)) {
        if (!take_line(&w, lf, &a)) {
            ++n.passed_over;
            continue;
        }
        bool paired = false;
        while (!paired && whole_line(&w, &lf)) {
            paired = take_line(&w, lf, &b);
            if (!paired) ++n.passed_over;
        }
        if (!paired) {
            parse_one(Scans{}, &a, &n);
            continue;
        }
        if constexpr (window_bytes > 0) {
            if (both_short<window_bytes>(&a, &b)) {
                int left = parse_short_lines<window_at, window_bytes>(&w, &a, &b, &n);
                if (left < 2) {
                    if (left == 1) parse_one(Scans{}, &a, &n);
                    continue;
                }
            }
        }
        parse_two(Scans{}, Scans{}, &a, &b, &n);
    }
    src->next = w.storage + w.at;
    t->succeeded += n.succeeded;
    t->failed += n.parsed - n.succeeded;
    t->passed_over += n.passed_over;
}

// The LF that ends a line whose reading stopped at `from`, at or before it (scans whose text the
// LF ends stop there), if it is the line's first break and comes before `end`, where a zero byte
// stands: the chunk limit's end or that of the bytes read, whichever is first. Returns its
// offset, or `end`, where the line is left to read_chunk. (A zero byte before the LF ends the
// line's text, but not the line: cut_chunk's to cut.) Reads up to swar_bytes - 1 bytes past the
// first LF or zero byte.
NQBENCH_INLINE std::size_t lf_before(const char* storage, std::size_t from, std::size_t end) {
    auto brk = static_cast<std::size_t>(scan_swar<'\n', 0>(storage + from) - storage);
    return byte_at(storage + brk) == '\n' ? brk : end;
}

// parse_whole_lines with scans whose text the LF ends (line_swar_scans), over storage with no
// break map: each line is read as it lies, one at a time, and its LF is looked for from where
// the reading stopped, a few bytes before it on most lines. A line whose LF does not come within
// the chunk limit, nor in the bytes read, or that holds a zero byte, is left to read_chunk, its
// reading dropped: a zero byte put at the limit while the line is read keeps that reading within
// the limit. (The pass never starts the walk at the rest of a line that the limit cut, so a long
// line is read once here, not again for each of its chunks.) Nothing else is written: the LF
// stands as the line's terminator, and the CRs before it are read as blanks.
// Gains: the mapped walk instead takes 1.25-1.29x the time on the dump and CR LF (i686 scalar).
template <typename Scans>
NQBENCH_INLINE void parse_unmapped_lines(line_source* src, full_tally* t) {
    static_assert(requires { requires Scans::lf_ends_text; });
    restore_held_byte(src);
    const Scans s{};
    char* storage = src->storage;
    const auto read_end = static_cast<std::size_t>(src->filled - storage);
    auto at = static_cast<std::size_t>(src->next - storage);
    line_count n{0, 0, 0};
    while (at < read_end) {
        // The chunk's most, as if no more bytes were to come: a line whose LF comes within it
        // is whole either way.
        const std::size_t end = at + chunk_most(read_end - at, {true, false});
        const char held = storage[end];
        storage[end] = 0;
        const char* first = skip_blanks_in(s, storage + at);
        const char* stop = first;
        int found = -1;  // a blank line or a comment
        if (!ends_text(s, byte_at(first)) && byte_at(first) != '#') {
            quad q{nullptr, nullptr, nullptr, nullptr, 0};
            found = parse_line_to(s, first, &q, &stop);
            keep(&q);
        }
        std::size_t lf = lf_before(storage, static_cast<std::size_t>(stop - storage), end);
        storage[end] = held;
        if (lf == end) break;
        at = lf + 1;
        if (found < 0) {
            ++n.passed_over;
        } else {
            n.parsed += 1;
            n.succeeded += found;
        }
    }
    src->next = src->storage + at;
    t->succeeded += n.succeeded;
    t->failed += n.parsed - n.succeeded;
    t->passed_over += n.passed_over;
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

// The fast pass's walk over its storage, written once over the marks of a word and compiled for
// each level (level_*.cpp). Every step is inlined into the walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../common/bits.h"
#include "kernels.h"
#include "line_source.h"
#include "passes.h"

// In the namespace of the level whose file compiles the walk for its own instruction set
// (simd.h): none of the copies may stand in for another's at link time.
namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

// Whether the first non-blank byte of the text is '#'. Blanks are no marks, so the marks of
// the whole text are those counted from there.
NQBENCH_INLINE bool is_comment(const char* text, std::size_t length) {
    // Mostly the first byte is already the first term's. (A text of no bytes starts with its
    // terminator, which is no blank either.)
    if (!is_blank(byte_at(text))) return byte_at(text) == '#';
    std::size_t i = 0;
    while (i < length && is_blank(byte_at(text + i))) ++i;
    return i < length && byte_at(text + i) == '#';
}

// The counts as the walk keeps them: two words, which stay in registers.
struct walk_counts {
    std::int64_t scanned;
    std::int64_t counted;
};

NQBENCH_INLINE void judge(walk_counts* t, const char* text, std::size_t length, unsigned markers,
                          unsigned full_stops) {
    ++t->scanned;
    t->counted += markers > 2 && full_stops > 0 && !is_comment(text, length);
}

// Where the walk over a storage stands: the chunk being judged, and its marks in the words
// walked so far (wrapping below zero in the word where it starts).
struct walk_state {
    std::size_t start;
    unsigned markers;
    unsigned full_stops;
};

inline std::uint64_t below(std::size_t bit) { return (std::uint64_t{1} << bit) - 1; }

// Ends the chunk of w at `end`, `bit` bytes into the word marked m, less `split` markers.
NQBENCH_INLINE void end_chunk(const char* p, mark_word m, std::size_t end, std::size_t bit,
                              unsigned split, walk_state* w, walk_counts* t) {
    unsigned before = bit_count(m.markers & below(bit));
    unsigned full_stops_before = bit_count(m.full_stops & below(bit));
    judge(t, p + w->start, end - w->start, w->markers + before - split,
          w->full_stops + full_stops_before);
    *w = walk_state{end, 0 - before, 0 - full_stops_before};
}

// Whether the chunk at w may reach its limit in the word at `base`.
NQBENCH_INLINE bool may_reach_limit(std::size_t base, const walk_state& w) {
    return base + 64 > w.start + chunk_limit;
}

// Judges the chunks that end in the word at `base`, marked m. A chunk ends at its first LF, or
// after chunk_limit bytes where none comes in time; its marks are counted from the word's
// bits as the walk goes, so no byte is looked at again. Returns false, the word untouched, when
// the chunk may reach its limit in it (walk_word_at_limit's), and false, the chunk holding it
// unjudged, at a zero byte: it ends the chunk's text but not the chunk, which is left to the
// byte loop.
NQBENCH_INLINE bool walk_word(const char* p, std::size_t base, mark_word m, walk_state* w,
                              walk_counts* t) {
    if (may_reach_limit(base, *w)) return false;
    // (The LF itself is no mark, so the marks before it are those of the chunk.)
    for (std::uint64_t breaks = m.breaks; breaks != 0; breaks &= breaks - 1) {
        std::size_t bit = lowest_bit(breaks);
        if (byte_at(p + base + bit) != '\n') return false;
        end_chunk(p, m, base + bit + 1, bit, 0, w, t);
    }
    w->markers += bit_count(m.markers);
    w->full_stops += bit_count(m.full_stops);
    return true;
}

// walk_word for the word where the chunk may reach its limit, which comes once a long chunk,
// outside the loop over the other words: neither its steps nor the record of the cut, which
// goes to r, take registers from that loop.
// Gains: with the byte loop at the limit the dump takes 1.18-1.48x the time, long lines 4.1-9.0x.
NQBENCH_INLINE bool walk_word_at_limit(const char* p, std::size_t base, mark_word m, walk_state* w,
                                       walk_counts* t, long_line_record* r) {
    std::uint64_t breaks = m.breaks;
    for (;;) {
        const std::size_t cut = w->start + chunk_limit;
        std::size_t bit = lowest_bit(breaks | std::uint64_t{1} << 63);
        if (breaks != 0 && base + bit < cut) {
            if (byte_at(p + base + bit) != '\n') return false;
            end_chunk(p, m, base + bit + 1, bit, 0, w, t);
            breaks &= breaks - 1;
        } else if (cut < base + 64) {
            // The cut parts a "_:" pair: the '_' ends this chunk's text.
            unsigned split = byte_at(p + cut - 1) == '_' && byte_at(p + cut) == ':';
            end_chunk(p, m, cut, cut - base, split, w, t);
            record_cut(r, t->scanned);
        } else {
            break;
        }
    }
    w->markers += bit_count(m.markers);
    w->full_stops += bit_count(m.full_stops);
    return true;
}

// Walks the words from `word` on, up to `ready`; returns the word where it stopped, one where
// a chunk may reach its limit or that of a chunk that holds a zero byte, or `ready`. A loop of
// its own, with nothing else to do: what resuming after a zero byte keeps would take the
// registers of its counts otherwise.
template <mark_word (*mark)(const char*)>
NQBENCH_INLINE std::size_t walk_words(const char* p, std::size_t word, std::size_t ready,
                                      walk_state* w, walk_counts* t) {
    for (; word < ready; ++word) {
        if (!walk_word(p, word * 64, mark(p + word * 64), w, t)) break;
    }
    return word;
}

// Judges up to `limit` chunks of p[start, n) one at a time with the byte loop (or, `by_words`,
// with the scalar level's chunk scan, which judges as it does), while a whole chunk's most bytes
// are there or, at the end of the input, while any bytes are, up to one that a failed read cut
// short; returns where the next chunk starts.
// The mask walk runs it only for a chunk that holds a zero byte and at the input's end; the
// scalar level's walk (walk_fast_by_chunks), by_words, for every chunk. Out of line for g++,
// which inlined would give it registers of the walk's loop; inline for clang, which around a
// call in the walk loads the marks' vector constants again for every word (every vector
// register is the caller's to save): about 5% more instructions on short lines.
#if defined(__clang__)
#define NQBENCH_BYTE_LOOP inline
#else
#define NQBENCH_BYTE_LOOP __attribute__((noinline))
#endif
// (A flag, not the scan's address: an address would have the level's file emit the scan, a
// function that other files emit too, where the linker may take its copy for theirs.)
template <bool by_words = false>
NQBENCH_BYTE_LOOP std::size_t walk_chunks(const char* p, std::size_t start, std::size_t n,
                                          bool at_end, bool failed, walk_counts* t,
                                          std::size_t limit, long_line_record* r) {
    for (; limit > 0 && start < n && (at_end || n - start >= chunk_limit); --limit) {
        std::size_t most = n - start < chunk_limit ? n - start : chunk_limit;
        chunk_scan s =
            by_words ? scan_chunk_swar(p + start, most) : scan_chunk_scalar(p + start, most);
        if (failed && cut_short(p + start, s.extent.size)) break;
        judge(t, p + start, s.extent.length, s.marks.markers, s.marks.full_stops);
        if (cut_at_limit(p + start, s.extent.size)) record_cut(r, t->scanned);
        start += s.extent.size;
    }
    return start;
}
#undef NQBENCH_BYTE_LOOP

// Bytes past a chunk start that a refill must bring: a whole chunk, and the byte after the
// word where it may end, which the marks pair with a '_'.
constexpr std::size_t fast_fill = chunk_limit + 64 + 1;

// Bytes past the data that the walk reads: after a zero byte it marks the word where the next
// chunk starts before it tests whether that word is all read, and that start may be the data's
// end, so the word's marks may read mark_reach bytes from there.
inline constexpr std::size_t fast_walk_reach = mark_reach;
static_assert(fast_walk_reach <= storage_slack);

// Reads the file through the storage, and walks each refill a word at a time, marking each
// word as it comes. A chunk that holds a zero byte goes to the byte loop alone, and the walk
// resumes after it; so do the input's last bytes. The chunks that end at an LF, or fill the
// limit, are whole whatever came after them, so after a failed read the walk goes on as at the
// end of the input.
// Gains: the chunk walk instead takes 1.8-2.7x the time at SSE2, 2.9-3.9x at AVX2, every shape.
template <mark_word (*mark)(const char*)>
NQBENCH_INLINE walk_counts tally_file(line_source* src, long_line_record* r) {
    walk_counts t{0, 0};
    for (;;) {
        fill_storage(src, fast_fill);
        const bool at_end = src->at_end != 0;
        const bool failed = src->error != 0;
        // The walk goes over whole words from the storage's start, which is aligned, so that
        // every word it loads is; the lead before the first unread byte holds no mark.
        char* p = src->storage;
        auto n = static_cast<std::size_t>(src->filled - p);
        // Words whose every byte, and the one after, has been read.
        std::size_t ready = n > 64 ? (n - 1) / 64 : 0;
        walk_state w{static_cast<std::size_t>(src->next - p), 0, 0};
        std::size_t word = walk_words<mark>(p, 0, ready, &w, &t);
        while (word < ready) {
            if (may_reach_limit(word * 64, w) &&
                walk_word_at_limit(p, word * 64, mark(p + word * 64), &w, &t, r)) {
                word = walk_words<mark>(p, word + 1, ready, &w, &t);
                continue;
            }
            // The chunk at w.start holds a zero byte.
            std::size_t next = walk_chunks(p, w.start, n, at_end, failed, &t, 1, r);
            if (next == w.start) break;  // the chunk is not all read yet
            // The walk resumes inside the word where the next chunk starts: the marks before
            // it, which the walk counts with the word's, are taken off in advance.
            word = next / 64;
            std::uint64_t behind = below(next % 64);
            mark_word m = mark(p + word * 64);
            w = walk_state{next, 0 - bit_count(m.markers & behind),
                           0 - bit_count(m.full_stops & behind)};
            m.breaks &= ~behind;
            if (word < ready && walk_word(p, word * 64, m, &w, &t)) {
                word = walk_words<mark>(p, word + 1, ready, &w, &t);
            }
        }
        std::size_t start = w.start;
        if (at_end) start = walk_chunks(p, start, n, true, failed, &t, SIZE_MAX, r);
        src->next = p + start;
        if (at_end) break;
    }
    return t;
}

// The walk of a level, its marks by `mark`: fills the tally's counts and its long lines, and
// says that `level` ran.
template <mark_word (*mark)(const char*), simd_level level>
NQBENCH_INLINE void walk_fast(line_source* src, fast_tally* t) {
    // The record on this frame, where the byte loop's calls keep it: its address takes no
    // register from the walk.
    long_line_record record{};
    walk_counts c = tally_file<mark>(src, &record);
    finish_long_lines(&record, c.scanned);
    t->long_lines = record;
    t->counted = c.counted;
    t->scanned = c.scanned;
    t->level = level;
}

// The scalar level's walk: the same loop as the byte loop's over every chunk, each judged by
// scan_chunk_swar, which reads a word at a time and builds no bit masks. A chunk's most ends at
// the data's end at the latest, so the scan reads chunk_scan_reach bytes past the data.
// Gains: the mask walk instead takes 1.21-1.32x the time on the dump and CR LF, 1.13-1.24x on
// long lines, x86-64 and i686.
static_assert(chunk_scan_reach <= storage_slack);
template <simd_level level>
NQBENCH_INLINE void walk_fast_by_chunks(line_source* src, fast_tally* t) {
    long_line_record record{};
    walk_counts c{0, 0};
    for (;;) {
        fill_storage(src, fast_fill);
        const bool at_end = src->at_end != 0;
        char* p = src->storage;
        auto n = static_cast<std::size_t>(src->filled - p);
        std::size_t start = walk_chunks<true>(p, static_cast<std::size_t>(src->next - p), n, at_end,
                                              src->error != 0, &c, SIZE_MAX, &record);
        src->next = p + start;
        if (at_end) break;
    }
    finish_long_lines(&record, c.scanned);
    t->long_lines = record;
    t->counted = c.counted;
    t->scanned = c.scanned;
    t->level = level;
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

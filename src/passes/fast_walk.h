// The fast pass's walk over its storage, written once over the marks of a block and compiled for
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

// Where the walk over a storage stands: the chunk being judged, and its marks in the blocks
// walked so far (wrapping below zero in the block where it starts).
struct walk_state {
    std::size_t start;
    unsigned markers;
    unsigned full_stops;
};

inline std::uint64_t below(std::size_t bit) { return (std::uint64_t{1} << bit) - 1; }

// Ends the chunk of w at the LF `bit` bytes into the block marked m, `end` the byte after it.
NQBENCH_INLINE void end_chunk(const char* p, mark_block m, std::size_t end, std::size_t bit,
                              walk_state* w, walk_counts* t) {
    unsigned before = bit_count(m.markers & below(bit));
    unsigned full_stops_before = bit_count(m.full_stops & below(bit));
    judge(t, p + w->start, end - w->start, w->markers + before, w->full_stops + full_stops_before);
    *w = walk_state{end, 0 - before, 0 - full_stops_before};
}

// Whether the chunk at w may reach its limit in the block at `base`: whether any of its bytes
// there lies past the limit. Every other chunk that ends in the block is a whole line where its
// first break is an LF (is_whole_line), so the block's breaks need no test of the limit each.
NQBENCH_INLINE bool may_reach_limit(std::size_t base, const walk_state& w) {
    return !within_chunk_limit(w.start, base + 64);
}

// Judges the whole lines that end in the block at `base`, marked m; their marks are counted from
// the block's bits as the walk goes, so no byte is looked at again. Returns false, the chunk at w
// unjudged, where it may reach its limit in the block or its first break there is a zero byte:
// cut_in_block's.
NQBENCH_INLINE bool walk_block(const char* p, std::size_t base, mark_block m, walk_state* w,
                               walk_counts* t) {
    if (may_reach_limit(base, *w)) return false;
    // (The LF itself is no mark, so the marks before it are those of the chunk.)
    for (std::uint64_t breaks = m.breaks; breaks != 0; breaks &= breaks - 1) {
        std::size_t bit = lowest_bit(breaks);
        if (byte_at(p + base + bit) != '\n') return false;
        end_chunk(p, m, base + bit + 1, bit, w, t);
    }
    w->markers += bit_count(m.markers);
    w->full_stops += bit_count(m.full_stops);
    return true;
}

// Walks the blocks from `block` on; returns the block where it stopped, one where the chunk may
// reach its limit or where its first break is a zero byte. The bytes read end in a zero byte
// (refill_lines), so the walk stops at their end at the latest. A loop of its own, with nothing
// else to do: what cutting a chunk keeps would take the registers of its counts otherwise. (The
// walk's state and counts are copied in and out: the caller hands their addresses to the cuts,
// and g++ would keep them in memory through the loop otherwise.) Out of line under clang, which
// inlined keeps the walk's marks on the stack through the loop: 12% more instructions on short
// lines, and a shape of the walk that suited its inlining ran 5% fewer instructions than this
// but 5% more time on the dump. (g++ out of line builds the marks' vector constants again for
// every block: a fifth more instructions.)
#if defined(__clang__)
#define NQBENCH_BLOCK_LOOP __attribute__((noinline))
#else
#define NQBENCH_BLOCK_LOOP NQBENCH_INLINE
#endif
template <mark_block (*mark)(const char*)>
NQBENCH_BLOCK_LOOP std::size_t walk_blocks(const char* p, std::size_t block, walk_state* w,
                                           walk_counts* t) {
    walk_state at = *w;
    walk_counts counts = *t;
    std::size_t base = block * 64;
    while (walk_block(p, base, mark(p + base), &at, &counts)) base += 64;
    *w = at;
    *t = counts;
    return base / 64;
}
#undef NQBENCH_BLOCK_LOOP

// Starts w at the chunk at `start`, in the block marked *m: the block's breaks before it are
// dropped, and its marks before it, which the walk counts with the block's, are taken off in
// advance.
NQBENCH_INLINE void start_chunk(std::size_t start, mark_block* m, walk_state* w) {
    std::uint64_t behind = below(start % 64);
    *w = walk_state{start, 0 - bit_count(m->markers & behind),
                    0 - bit_count(m->full_stops & behind)};
    m->breaks &= ~behind;
}

// Cuts the chunk at w (cut_chunk), whose text ends in the block at *block, marked *m: at its first
// break there, or at the limit, or at the end of the `n` bytes read, where the storage holds a
// zero byte. Judges it from the block's marks, and starts w at the next chunk, *block and *m at
// the block where it starts. Returns false, w untouched, where no chunk is handed out.
template <mark_block (*mark)(const char*)>
NQBENCH_INLINE bool cut_in_block(const char* p, std::size_t n, input_end in, std::size_t* block,
                                 mark_block* m, walk_state* w, walk_counts* t,
                                 long_line_record* r) {
    const std::size_t base = *block * 64;
    const std::size_t start = w->start;
    // The breaks before the chunk's start end chunks already judged.
    std::uint64_t breaks = start > base ? m->breaks & ~below(start - base) : m->breaks;
    std::size_t brk = (breaks != 0 ? base + lowest_bit(breaks) : base + 64) - start;
    chunk_extent e = cut_chunk(p + start, n - start, brk, in, r, t->scanned + 1);
    if (e.size == 0) return false;
    // The text's marks end at its break, its limit or the bytes' end, all in this block. A '_'
    // that ends it pairs with no ':', though the marks pair it with the byte after it where the
    // limit parts the two.
    const std::size_t text = brk < e.length ? brk : e.length;
    const std::size_t bit = start + text - base;
    unsigned split = byte_at(p + start + text) == ':' && byte_at(p + start + text - 1) == '_';
    judge(t, p + start, e.length, w->markers + bit_count(m->markers & below(bit)) - split,
          w->full_stops + bit_count(m->full_stops & below(bit)));
    const std::size_t next = start + e.size;
    if (next / 64 != *block) {
        *block = next / 64;
        *m = mark(p + *block * 64);
    }
    start_chunk(next, m, w);
    return true;
}

// Bytes past the data that the walk reads: it marks the block that holds the zero byte after
// the data, mark_reach bytes from that block's start, which is the data's end at the latest.
inline constexpr std::size_t fast_walk_reach = mark_reach;
static_assert(fast_walk_reach <= storage_slack);

// Reads the file through the storage, and walks each refill a block at a time, marking each
// block as it comes. A chunk that may reach its limit, holds a zero byte or runs to the end of the
// bytes read is cut by cut_in_block, and the walk resumes after it; at the end of the bytes read
// the storage is refilled, and the walk starts again at the chunk that no cut handed out. The
// chunks that end at an LF, or fill the limit, are whole whatever came after them, so after a
// failed read the walk goes on as at the end of the input, up to the chunk that the failure cut
// short.
// Gains: the chunk walk instead takes 1.8-2.7x the time at SSE2, 2.9-3.9x at AVX2, every shape.
template <mark_block (*mark)(const char*)>
NQBENCH_INLINE walk_counts walk_refills(line_source* src, long_line_record* r) {
    walk_counts t{0, 0};
    for (;;) {
        refill_lines(src);
        const input_end in = input_end_of(src);
        // The walk goes over whole blocks from the storage's start, which is aligned, so that
        // every block it loads is; the lead before the first unread byte holds no mark, nor any
        // break.
        char* p = src->storage;
        auto n = static_cast<std::size_t>(src->filled - p);
        walk_state w{static_cast<std::size_t>(src->next - p), 0, 0};
        std::size_t block = 0;
        // The cut inline: around a call g++ keeps the block loop's vector constants in memory and
        // loads them for every block (9% more instructions on short lines).
        mark_block m = mark(p);
        do {
            if (walk_block(p, block * 64, m, &w, &t)) {
                block = walk_blocks<mark>(p, block + 1, &w, &t);
                m = mark(p + block * 64);
            }
        } while (cut_in_block<mark>(p, n, in, &block, &m, &w, &t, r));
        src->next = p + w.start;
        if (in.ended) break;
    }
    return t;
}

// The walk of a level, its marks by `mark`: fills the tally's counts and its long lines, and
// says that `level` ran.
template <mark_block (*mark)(const char*), simd_level level>
NQBENCH_INLINE void walk_fast(line_source* src, fast_tally* t) {
    // The record on this frame, where the cuts keep it: its address takes no register from the
    // walk.
    long_line_record record{};
    walk_counts c = walk_refills<mark>(src, &record);
    finish_long_lines(&record, c.scanned);
    t->long_lines = record;
    t->counted = c.counted;
    t->scanned = c.scanned;
    t->level = level;
}

// The scalar level's walk: every chunk judged by scan_chunk_swar, which reads a word at a time and
// builds no bit masks, and cut by cut_chunk. A chunk's most ends at the data's end at the latest,
// so the scan reads chunk_scan_reach bytes past the data.
// Gains: the mask walk instead takes 1.21-1.32x the time on the dump and CR LF, 1.13-1.24x on
// long lines, x86-64 and i686.
static_assert(chunk_scan_reach <= storage_slack);
template <simd_level level>
NQBENCH_INLINE void walk_fast_by_chunks(line_source* src, fast_tally* t) {
    long_line_record record{};
    walk_counts c{0, 0};
    for (;;) {
        refill_lines(src);
        const input_end in = input_end_of(src);
        char* p = src->storage;
        auto n = static_cast<std::size_t>(src->filled - p);
        auto start = static_cast<std::size_t>(src->next - p);
        for (std::size_t most = 0; (most = chunk_most(n - start, in)) != 0;) {
            chunk_scan s = scan_chunk_swar(p + start, most);
            chunk_extent e = cut_chunk(p + start, n - start, s.brk, in, &record, c.scanned + 1);
            if (e.size == 0) break;
            judge(&c, p + start, e.length, s.marks.markers, s.marks.full_stops);
            start += e.size;
        }
        src->next = p + start;
        if (in.ended) break;
    }
    finish_long_lines(&record, c.scanned);
    t->long_lines = record;
    t->counted = c.counted;
    t->scanned = c.scanned;
    t->level = level;
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

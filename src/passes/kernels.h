// The byte scans of the file passes, in a scalar reference form and SIMD forms picked at run
// time: SSE2, the x86-64 baseline, and AVX2. (AVX-512BW was measured too: no faster here, where
// the passes wait on the kernel's copy and on each line's few branches more than on compares.)
// The SIMD forms may read (and ignore) up to storage_slack bytes past their data, which the
// caller's storage must hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bytes.h"

// The most that one chunk holds, as with fgets into a 4096-byte buffer.
inline constexpr std::size_t chunk_limit = 4095;

// Bytes after the data that the kernels may read, and room for the in-place terminator.
inline constexpr std::size_t storage_slack = 128;

// Storage that both passes read into; see bench/ for how it was chosen.
inline constexpr std::size_t line_storage_size = std::size_t{128} << 10;

enum class simd_level { scalar, sse2, avx2 };

// The widest level that this processor runs.
simd_level detect_simd();

struct mark_counts {
    unsigned markers;  // '<' bytes, and '_' bytes followed by ':'
    unsigned stops;    // '.' bytes
};

// Where one chunk of a window ends, as fgets would cut it.
struct chunk_extent {
    std::size_t size;    // bytes taken from the input: up to and including the LF, or the window
    std::size_t length;  // bytes of its text: the same, or fewer when a zero byte comes first
};

// The chunk's extent, given the index of the first LF or zero byte in the window (or window).
inline chunk_extent extent_at(const char* p, std::size_t window, std::size_t brk) {
    if (brk == window) return {window, window};
    if (byte_at(p + brk) == '\n') return {brk + 1, brk + 1};
    // A zero byte ends the text, while the chunk runs on to the LF.
    const void* lf = std::memchr(p + brk, '\n', window - brk);
    if (lf == nullptr) return {window, brk};
    return {static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1, brk};
}

// Index of the first LF or zero byte in p[0, n), or n.
inline std::size_t find_line_break_scalar(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && byte_at(p + i) != '\n' && byte_at(p + i) != 0) ++i;
    return i;
}

// The fast pass's view of the chunk at the start of a window: its extent, and the marks of its
// text. A '_' that ends the text is followed by the terminator, so it pairs with no ':'.
struct chunk_scan {
    chunk_extent extent;
    mark_counts marks;
};

inline chunk_scan scan_chunk_scalar(const char* p, std::size_t window) {
    chunk_extent e = extent_at(p, window, find_line_break_scalar(p, window));
    mark_counts c{0, 0};
    for (std::size_t i = 0; i < e.length; ++i) {
        unsigned b = byte_at(p + i);
        c.markers += b == '<' || (b == '_' && i + 1 < e.length && byte_at(p + i + 1) == ':');
        c.stops += b == '.';
    }
    return {e, c};
}

// Bit maps of a stretch of storage, bit i for byte i, 64 bytes a word:
//
//   bytes     <  h  >     _  :  b  .  \n
//   breaks    0  0  0  0  0  0  0  0  1     LF and zero bytes
//   markers   1  0  0  0  1  0  0  0  0     '<', and '_' followed by ':'
//   stops     0  0  0  0  0  0  0  1  0     '.'
//
// Words past the data hold whatever bits the slack gave, or stale ones: readers look only
// inside the data.
inline constexpr std::size_t index_words = line_storage_size / 64 + 2;

// Fills the break bits of p[0, n), n at most line_storage_size.
void index_breaks_scalar(const char* p, std::size_t n, std::uint64_t* breaks);

// The break map of a storage: its bits, and for each word the first word at or after it that
// holds a break, so that the next break is found with no loop. The word just past the data
// holds the end's own break.
struct break_map {
    std::uint64_t bits[index_words];
    std::uint32_t busy[index_words];
};

// The first break at or after `from`, an offset inside the mapped data; an offset at or past
// the data's end when none is left.
inline std::size_t next_break(const break_map* map, std::size_t from) {
    std::size_t word = from / 64;
    std::uint64_t bits = map->bits[word] & (~std::uint64_t{0} << (from % 64));
    std::size_t found = bits != 0 ? word : map->busy[word + 1];
    bits = bits != 0 ? bits : map->bits[found];
    return found * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
}

// The marker and stop maps, built once per refill, from which the fast pass counts the marks
// of each chunk without looking at its bytes again. With each word's count of the bits before
// it, the marks of any stretch take two look-ups and no loop.
struct mark_index {
    std::uint64_t markers[index_words];
    std::uint64_t stops[index_words];
    std::uint32_t markers_before[index_words];
    std::uint32_t stops_before[index_words];
};

// Indexes the marks of p[0, n), n at most line_storage_size, and fills its break bits in the
// same pass. A '_' at p[n - 1] is paired with p[n].
void index_marks_scalar(const char* p, std::size_t n, mark_index* index, std::uint64_t* breaks);

// Marks in [0, at) of the indexed bytes.
inline unsigned rank(const std::uint64_t* map, const std::uint32_t* before, std::size_t at) {
    std::uint64_t below = (std::uint64_t{1} << (at % 64)) - 1;
    return before[at / 64] + static_cast<unsigned>(__builtin_popcountll(map[at / 64] & below));
}

// The marks of the chunk at offset `at` of the indexed bytes p, whose window and extent are
// given: those that scan_chunk_scalar(p + at, window) counts.
inline mark_counts count_indexed_marks(const char* p, const mark_index* index, std::size_t at,
                                       std::size_t window, chunk_extent e) {
    std::size_t end = at + e.length;
    mark_counts c{
        rank(index->markers, index->markers_before, end) -
            rank(index->markers, index->markers_before, at),
        rank(index->stops, index->stops_before, end) - rank(index->stops, index->stops_before, at)};
    // A '_' that ends the text at the window's end was paired with the next chunk's first byte.
    std::size_t last = at + window - 1;
    if (e.length == window && byte_at(p + last) == '_') {
        c.markers -= static_cast<unsigned>((index->markers[last / 64] >> (last % 64)) & 1);
    }
    return c;
}

#if defined(__x86_64__)
void index_breaks_sse2(const char* p, std::size_t n, std::uint64_t* breaks);
void index_breaks_avx2(const char* p, std::size_t n, std::uint64_t* breaks);
void index_marks_sse2(const char* p, std::size_t n, mark_index* index, std::uint64_t* breaks);
void index_marks_avx2(const char* p, std::size_t n, mark_index* index, std::uint64_t* breaks);
#endif

inline void index_marks(const char* p, std::size_t n, mark_index* index, std::uint64_t* breaks,
                        simd_level level) {
#if defined(__x86_64__)
    if (level == simd_level::avx2) return index_marks_avx2(p, n, index, breaks);
    if (level == simd_level::sse2) return index_marks_sse2(p, n, index, breaks);
#endif
    (void)level;
    index_marks_scalar(p, n, index, breaks);
}

inline void index_breaks(const char* p, std::size_t n, std::uint64_t* breaks, simd_level level) {
#if defined(__x86_64__)
    if (level == simd_level::avx2) return index_breaks_avx2(p, n, breaks);
    if (level == simd_level::sse2) return index_breaks_sse2(p, n, breaks);
#endif
    (void)level;
    index_breaks_scalar(p, n, breaks);
}

// Completes a break map whose bits for p[0, n) are filled: the end's break, and the table of
// busy words.
inline void finish_break_map(break_map* map, std::size_t n) {
    std::size_t end = (n + 63) / 64;
    map->bits[end] = 1;
    map->busy[end] = static_cast<std::uint32_t>(end);
    auto busy = static_cast<std::uint32_t>(end);
    for (std::size_t word = end; word-- > 0;) {
        busy = map->bits[word] != 0 ? static_cast<std::uint32_t>(word) : busy;
        map->busy[word] = busy;
    }
}

// Maps the breaks of p[0, n), and with an index also its marks, in one pass over the bytes.
inline void map_lines(const char* p, std::size_t n, break_map* map, mark_index* marks,
                      simd_level level) {
    if (marks != nullptr) {
        index_marks(p, n, marks, map->bits, level);
    } else {
        index_breaks(p, n, map->bits, level);
    }
    finish_break_map(map, n);
}

// The byte scans of the file passes, in a scalar reference form and SIMD forms: on x86-64, SSE2
// (the baseline) and AVX2, picked at run time; on aarch64, NEON, which it always has. (AVX-512BW
// was measured too: no faster here, where the passes wait on the kernel's copy and on each line's
// few branches more than on compares.) The SIMD forms may read (and ignore) up to storage_slack
// bytes past their data, which the caller's storage must hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bytes.h"
#include "../common/levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../common/neon.h"

namespace nqbench {

// The most that one chunk holds, as with fgets into a 4096-byte buffer.
inline constexpr std::size_t chunk_limit = 4095;

// Bytes after the data that the kernels may read, and room for the in-place terminator.
inline constexpr std::size_t storage_slack = 128;

// Storage that both passes read into; see bench/ for how it was chosen.
inline constexpr std::size_t line_storage_size = std::size_t{128} << 10;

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
NQBENCH_INLINE chunk_extent extent_at(const char* p, std::size_t window, std::size_t brk) {
    if (brk == window) return {window, window};
    if (byte_at(p + brk) == '\n') return {brk + 1, brk + 1};
    // A zero byte ends the text, while the chunk runs on to the LF.
    const void* lf = std::memchr(p + brk, '\n', window - brk);
    if (lf == nullptr) return {window, brk};
    return {static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1, brk};
}

// Index of the first LF or zero byte in p[0, n), or n.
NQBENCH_INLINE std::size_t find_line_break_scalar(const char* p, std::size_t n) {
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

NQBENCH_INLINE chunk_scan scan_chunk_scalar(const char* p, std::size_t window) {
    chunk_extent e = extent_at(p, window, find_line_break_scalar(p, window));
    mark_counts c{0, 0};
    for (std::size_t i = 0; i < e.length; ++i) {
        unsigned b = byte_at(p + i);
        c.markers += b == '<' || (b == '_' && i + 1 < e.length && byte_at(p + i + 1) == ':');
        c.stops += b == '.';
    }
    return {e, c};
}

// The break map of a stretch of storage, bit i for byte i, 64 bytes a word:
//
//   bytes     <  a  >  \n  b  \0  c  \n
//   bits      0  0  0  1   0  1   0  1     LF and zero bytes
//
// Words past the data hold whatever bits the slack gave, or stale ones: readers look only
// inside the data.
inline constexpr std::size_t index_words = line_storage_size / 64 + 2;

// The break map of a storage: its bits, and for each word the first word at or after it that
// holds a break ("busy"), so that the next break is found with no loop. The word just past
// the data holds the end's own break.
struct break_map {
    std::uint64_t bits[index_words];
    std::uint32_t busy[index_words];
};

// The first break at or after `from`, an offset inside the mapped data; an offset at or past
// the data's end when none is left.
NQBENCH_INLINE std::size_t next_break(const break_map* map, std::size_t from) {
    std::size_t word = from / 64;
    std::uint64_t bits = map->bits[word] & (~std::uint64_t{0} << (from % 64));
    std::size_t found = bits != 0 ? word : map->busy[word + 1];
    bits = bits != 0 ? bits : map->bits[found];
    return found * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
}

// How far the first break within the 64 bytes from `from` lies from it, or 64 when none does.
// The bits are those of the word that holds `from` and of the next, joined with no branch on
// which of the two holds the break: in a run of short lines that is anyone's guess. `from` is
// inside the mapped data or at its end.
NQBENCH_INLINE std::size_t break_within_word(const break_map* map, std::size_t from) {
    std::size_t word = from / 64;
    unsigned shift = from % 64;
#if defined(__SIZEOF_INT128__)
    // One double shift, where the compilers build the plain form from three shifts.
    __extension__ using two_words = unsigned __int128;
    auto bits = static_cast<std::uint64_t>(
        (two_words{map->bits[word + 1]} << 64 | map->bits[word]) >> shift);
#else
    std::uint64_t bits = map->bits[word] >> shift | (map->bits[word + 1] << 1) << (63 - shift);
#endif
    return bits != 0 ? static_cast<std::size_t>(__builtin_ctzll(bits)) : 64;
}

// The fast pass's view of 64 bytes of storage, bit i for byte i:
//
//   bytes     <  h  >     _  :  b  .  \n \0
//   breaks    0  0  0  0  0  0  0  0  1  1     LF and zero bytes
//   markers   1  0  0  0  1  0  0  0  0  0     '<', and '_' followed by ':'
//   stops     0  0  0  0  0  0  0  1  0  0     '.'
struct mark_word {
    std::uint64_t breaks;
    std::uint64_t markers;
    std::uint64_t stops;
};

// The marks of the 64 bytes at p. A '_' at p[63] is paired with p[64], which must be readable.
inline mark_word mark_word_scalar(const char* p) {
    mark_word m{0, 0, 0};
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        unsigned b = byte_at(p + i);
        if (b == '\n' || b == 0) m.breaks |= bit;
        if (b == '<' || (b == '_' && byte_at(p + i + 1) == ':')) m.markers |= bit;
        if (b == '.') m.stops |= bit;
    }
    return m;
}

// The LF and zero bytes of the 64 bytes at p, for the break map.
NQBENCH_INLINE std::uint64_t line_break_bits_scalar(const char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        unsigned b = byte_at(p + i);
        bits |= std::uint64_t{b == '\n' || b == 0} << i;
    }
    return bits;
}

#if defined(__SSE2__)
NQBENCH_INLINE std::uint64_t line_break_bits_sse2(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t bits = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + quarter);
        __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, zero));
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(brk))}
                << (16 * quarter);
    }
    return bits;
}

inline mark_word mark_word_sse2(const char* p) {
    mark_word m{0, 0, 0};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const char* b = p + 16 * quarter;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
        __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                   _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                                     _mm_cmpeq_epi8(after, _mm_set1_epi8(':')));
        __m128i marker = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), pair);
        __m128i stop = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
        auto shift = static_cast<unsigned>(16 * quarter);
        m.breaks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(brk))} << shift;
        m.markers |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marker))} << shift;
        m.stops |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(stop))} << shift;
    }
    return m;
}

#endif

#if defined(__aarch64__)
NQBENCH_INLINE std::uint64_t line_break_bits_neon(const char* p) {
    uint8x16_t brk[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        uint8x16_t v = load_bytes(p + 16 * quarter);
        brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
    }
    return bit_mask(brk[0], brk[1], brk[2], brk[3]);
}

// The marks from four 16-byte blocks at once, each mask built with bit_mask (see neon.h).
inline mark_word mark_word_neon(const char* p) {
    uint8x16_t brk[4], marker[4], stop[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        uint8x16_t v = load_bytes(p + 16 * quarter);
        uint8x16_t after = load_bytes(p + 16 * quarter + 1);
        brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
        uint8x16_t pair = vandq_u8(equal_to(v, '_'), equal_to(after, ':'));
        marker[quarter] = vorrq_u8(equal_to(v, '<'), pair);
        stop[quarter] = equal_to(v, '.');
    }
    return {bit_mask(brk[0], brk[1], brk[2], brk[3]),
            bit_mask(marker[0], marker[1], marker[2], marker[3]),
            bit_mask(stop[0], stop[1], stop[2], stop[3])};
}
#endif

// Marks `words` words from p with the level's kernel, for the tests and the benchmarks: the
// fast pass marks each word as it walks.
void map_marks(const char* p, std::size_t words, mark_word* map, simd_level level);

// Maps the breaks of p[0, n), n at most line_storage_size, with the level's kernel. The words
// are mapped from the last one back, so that each word's busy entry follows from the next
// one's in the same pass.
void map_lines(const char* p, std::size_t n, break_map* map, simd_level level);

// Starts a break map at the word just past n bytes: its break, and its busy entry. Returns the
// word.
NQBENCH_INLINE std::size_t start_break_map(std::size_t n, break_map* map) {
    std::size_t end = (n + 63) / 64;
    map->bits[end] = 1;
    map->busy[end] = static_cast<std::uint32_t>(end);
    return end;
}

// Records a word's bits, and returns its busy entry given the next word's, without a branch:
// whether a word holds a break is anyone's guess.
NQBENCH_INLINE std::uint32_t record_word(break_map* map, std::size_t word, std::uint64_t bits,
                                         std::uint32_t busy) {
    map->bits[word] = bits;
    std::uint32_t held = bits != 0 ? ~std::uint32_t{0} : 0;
    busy = (static_cast<std::uint32_t>(word) & held) | (busy & ~held);
    map->busy[word] = busy;
    return busy;
}

// Maps the breaks of p[0, n) word by word from the last one back, each word's bits from
// `bits_at`.
template <typename BitsAt>
NQBENCH_INLINE void map_words(const char* p, std::size_t n, break_map* map, BitsAt bits_at) {
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) busy = record_word(map, word, bits_at(p + word * 64), busy);
}

// Marks `words` words from p with `mark`.
template <mark_word (*mark)(const char*)>
NQBENCH_INLINE void mark_words(const char* p, std::size_t words, mark_word* map) {
    for (std::size_t word = 0; word < words; ++word) map[word] = mark(p + word * 64);
}

}  // namespace nqbench

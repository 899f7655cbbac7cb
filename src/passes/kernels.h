// The kernels of every level: the fast pass's marks (mark_block) and the break map's bits
// (break_map), each in a bytewise reference form, the scalar level's word-at-a-time form and a SIMD
// form for each other level (SSE2 and AVX2 on x86, NEON on ARM), and the scalar level's chunk
// scans. (AVX-512BW was measured too: no faster here, where the passes wait on the kernel's copy
// and on each line's few branches more than on compares.) The SIMD forms read mark_reach bytes
// from the block they mark.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../common/bytes.h"
#include "../common/levels.h"
#include "../common/simd.h"
#include "../common/swar.h"
#include "storage.h"

#if defined(NQBENCH_HAS_SSE2)
#include <emmintrin.h>
#endif
#if defined(NQBENCH_LEVEL_AVX2)
#include <immintrin.h>
#endif

#include "../common/neon.h"

namespace nqbench {

// Maps the breaks of p[0, n), n at most line_storage_size, with the level's kernel
// (level_entry::map_lines), through map_blocks (storage.h): the blocks are mapped from the last
// one back, so that each block's busy entry follows from the next one's in the same pass. Whole
// blocks are read: up to break_map_reach bytes past the data.
void map_lines(const char* p, std::size_t n, break_map* map, simd_level level);

// Marks `blocks` blocks from p with the level's kernel, for the tests and the benchmarks: the
// fast pass marks each block as it walks.
void map_marks(const char* p, std::size_t blocks, mark_block* map, simd_level level);

// The same, and map_lines, with the byte-at-a-time references, which every level's kernels are
// tested against.
void map_marks_reference(const char* p, std::size_t blocks, mark_block* map);
void map_lines_reference(const char* p, std::size_t n, break_map* map);

}  // namespace nqbench

namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

struct mark_counts {
    unsigned markers;     // '<' bytes, and '_' bytes followed by ':'
    unsigned full_stops;  // '.' bytes
};

// The fast pass's view of the chunk at p, given the most bytes it may take: where its first LF or
// zero byte is, for cut_chunk (chunks.h) to cut it, and the marks of its text, which ends there.
// A '_' that ends the text is followed by the terminator, so it pairs with no ':'.
struct chunk_scan {
    std::size_t brk;  // the index of the first LF or zero byte, or the most where none comes
    mark_counts marks;
};

NQBENCH_INLINE chunk_scan scan_chunk_bytewise(const char* p, std::size_t most) {
    std::size_t brk = find_line_break_bytewise(p, most);
    mark_counts c{0, 0};
    for (std::size_t i = 0; i < brk; ++i) {
        unsigned b = byte_at(p + i);
        c.markers += b == '<' || (b == '_' && i + 1 < brk && byte_at(p + i + 1) == ':');
        c.full_stops += b == '.';
    }
    return {brk, c};
}

// The tops of the bytes of w that are zero, exact in the lowest: above it, the borrow of the
// subtraction may flag a 0x01 byte too. Cheaper than none_of, for a scan that wants only the
// first.
//
//   byte        41    00    01
//   - 01        40    FF    FF (borrowed)
//   & ~byte     00    FF    FE     top bit: 0 1 1
NQBENCH_INLINE swar_word zero_tops_from_lowest(swar_word w) {
    return (w - every_byte(1)) & ~w & high_bit;
}

// The number of bytes whose top bit is set in `tops` (no other bit set): a multiply adds the
// lanes into the top one.
NQBENCH_INLINE unsigned count_tops(swar_word tops) {
    return static_cast<unsigned>(((tops >> 7) * every_byte(1)) >> (8 * (swar_bytes - 1)));
}

// The top bits of the lanes below lane k, k from 0 to swar_bytes: two shifts, each less than
// the word's width.
NQBENCH_INLINE swar_word tops_below(std::size_t k) {
    return high_bit & ~((~swar_word{0} << (4 * k)) << (4 * k));
}

// The marks of the word at p that the scalar level's chunk scan counts, as top bits.
struct swar_marks {
    swar_word breaks;      // LF and zero bytes
    swar_word markers;     // '<', and '_' followed by ':'
    swar_word full_stops;  // '.'
};

NQBENCH_INLINE swar_marks marks_at(const char* p) {
    swar_word w = load_swar(p);
    // A '_' pairs with the ':' in the same byte of the word loaded one byte further on.
    swar_word no_pair = none_of<'_'>(w) | none_of<':'>(load_swar(p + 1));
    return {any_of<'\n', 0>(w), ~(none_of<'<'>(w) & no_pair) & high_bit, any_of<'.'>(w)};
}

// scan_chunk_bytewise a word at a time (common/swar.h), for the scalar level's walk, which has no
// bit masks to build: on 32-bit targets a 64-bit mask takes two of their few registers, and every
// step on it two instructions. Its marks are counted only until the text holds more than two
// markers and a full stop, as nearly every statement's first few terms do; from there the
// verdict is settled, and only the chunk's first LF is looked for. Such a scan returns the
// markers counted so far and one full stop, and that LF as its break, which may lie past the
// most (cut_chunk cuts at the most then): a zero byte further on would end the text, but no
// verdict. Each step takes 8 bytes, two words on 32-bit targets, whose marks are counted with
// one multiply. Reads whole words: up to chunk_scan_reach bytes past the most.
inline constexpr std::size_t chunk_scan_reach = 8;

NQBENCH_INLINE chunk_scan scan_chunk_swar(const char* p, std::size_t most) {
    constexpr std::size_t step = 8, words = step / swar_bytes;
    static_assert(words == 1 || words == 2);
    unsigned markers = 0;
    swar_word full_stops = 0;
    std::size_t i = 0;
    for (;; i += step) {
        swar_marks m[words];
        for (std::size_t k = 0; k < words; ++k) m[k] = marks_at(p + i + k * swar_bytes);
        swar_word breaks = m[0].breaks, lanes = m[0].markers >> 7, stops = m[0].full_stops;
        if constexpr (words == 2) {
            breaks |= m[1].breaks;
            lanes += m[1].markers >> 7;
            stops |= m[1].full_stops;
        }
        if (breaks == 0 && most - i > step) {
            markers += static_cast<unsigned>((lanes * every_byte(1)) >> (8 * (swar_bytes - 1)));
            full_stops |= stops;
            if (markers > 2 && full_stops != 0) break;
            continue;
        }
        // The text ends in this step: at its first break, or at the most.
        for (std::size_t k = 0;; ++k, i += swar_bytes) {
            std::size_t left = most - i;
            if (m[k].breaks == 0 && left > swar_bytes) {
                markers += count_tops(m[k].markers);
                full_stops |= m[k].full_stops;
                continue;
            }
            std::size_t end = m[k].breaks != 0 ? first_byte(m[k].breaks) : swar_bytes;
            bool at_most = end >= left;
            if (at_most) end = left;
            swar_word before = tops_below(end);
            markers += count_tops(m[k].markers & before);
            full_stops |= m[k].full_stops & before;
            if (!at_most) return {i + end, {markers, full_stops != 0}};
            // A '_' that the most cuts from its ':' is no marker.
            markers -= byte_at(p + most - 1) == '_' && byte_at(p + most) == ':';
            return {most, {markers, full_stops != 0}};
        }
    }
    for (i += step; i < most; i += swar_bytes) {
        if (swar_word lf = zero_tops_from_lowest(load_swar(p + i) ^ every_byte('\n')); lf != 0) {
            return {i + first_byte(lf), {markers, 1}};
        }
    }
    return {most, {markers, 1}};
}

// Bytes from a block's start that its marks read: its 64, and the one after it, which a '_' at
// its last byte is paired with.
inline constexpr std::size_t mark_reach = 65;

// The marks of the 64 bytes at p, a byte at a time: the reference that the other forms are
// tested against.
inline mark_block mark_block_bytewise(const char* p) {
    mark_block m{0, 0, 0};
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        unsigned b = byte_at(p + i);
        if (b == '\n' || b == 0) m.breaks |= bit;
        if (b == '<' || (b == '_' && byte_at(p + i + 1) == ':')) m.markers |= bit;
        if (b == '.') m.full_stops |= bit;
    }
    return m;
}

// The same a word at a time (common/swar.h), which the scalar level marks with: a '_' pairs
// with the ':' in the same byte of the word loaded one byte further on.
NQBENCH_INLINE mark_block mark_block_swar(const char* p) {
    auto word = [p](std::size_t i) { return load_swar(p + i * swar_bytes); };
    return {gather_64([&](std::size_t i) { return any_of<'\n', 0>(word(i)); }),
            gather_64([&](std::size_t i) {
                swar_word w = word(i);
                swar_word no_pair =
                    none_of<'_'>(w) | none_of<':'>(load_swar(p + i * swar_bytes + 1));
                return ~(none_of<'<'>(w) & no_pair) & high_bit;
            }),
            gather_64([&](std::size_t i) { return any_of<'.'>(word(i)); })};
}

#if defined(NQBENCH_HAS_SSE2)
NQBENCH_INLINE mark_block mark_block_sse2(const char* p) {
    mark_block m{0, 0, 0};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const char* b = p + 16 * quarter;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
        __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                   _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                                     _mm_cmpeq_epi8(after, _mm_set1_epi8(':')));
        __m128i marker = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), pair);
        __m128i full_stop = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
        auto shift = static_cast<unsigned>(16 * quarter);
        m.breaks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(brk))} << shift;
        m.markers |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marker))} << shift;
        m.full_stops |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(full_stop))}
                        << shift;
    }
    return m;
}
#endif

#if defined(NQBENCH_HAS_NEON)
// The marks from four 16-byte blocks at once, each mask built with bit_mask (see neon.h).
NQBENCH_INLINE mark_block mark_block_neon(const char* p) {
    uint8x16_t brk[4], marker[4], full_stop[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        uint8x16_t v = load_bytes(p + 16 * quarter);
        uint8x16_t after = load_bytes(p + 16 * quarter + 1);
        brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
        uint8x16_t pair = vandq_u8(equal_to(v, '_'), equal_to(after, ':'));
        marker[quarter] = vorrq_u8(equal_to(v, '<'), pair);
        full_stop[quarter] = equal_to(v, '.');
    }
    return {bit_mask(brk[0], brk[1], brk[2], brk[3]),
            bit_mask(marker[0], marker[1], marker[2], marker[3]),
            bit_mask(full_stop[0], full_stop[1], full_stop[2], full_stop[3])};
}
#endif

#if defined(NQBENCH_LEVEL_AVX2)
// The LF and zero bytes of 32 bytes, by one table look-up and one compare: each byte is compared
// with the table's entry for its low four bits, the LF at 0xA and the zero at 0x0, 0xFF (which no
// byte below 0x80 equals) elsewhere; bytes from 0x80 up look up zero, which they are not.
//
//   low four bits   0     1 ... 9     A      B ... F
//   entry           00    FF    FF    0A     FF    FF
inline __m256i line_breaks_avx2(__m256i v) {
    const __m256i table =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, -1, -1, -1, 0, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, -1, -1, -1);
    return _mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(table, v));
}

inline mark_block mark_block_avx2(const char* p) {
    mark_block m{0, 0, 0};
    for (int half = 0; half < 2; ++half) {
        const char* b = p + 32 * half;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
        __m256i brk = line_breaks_avx2(v);
        __m256i pair = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('_')),
                                        _mm256_cmpeq_epi8(after, _mm256_set1_epi8(':')));
        __m256i marker = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), pair);
        __m256i full_stop = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
        auto shift = static_cast<unsigned>(32 * half);
        m.breaks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(brk))} << shift;
        m.markers |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(marker))}
                     << shift;
        m.full_stops |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(full_stop))}
                        << shift;
    }
    return m;
}
#endif

// Marks `blocks` blocks from p with `mark`.
template <mark_block (*mark)(const char*)>
NQBENCH_INLINE void mark_blocks(const char* p, std::size_t blocks, mark_block* map) {
    for (std::size_t block = 0; block < blocks; ++block) map[block] = mark(p + block * 64);
}

// The break map's kernels, for map_blocks (storage.h): the LF and zero bytes of the 64 bytes at
// p, a byte at a time here, the reference that the other forms are tested against.
NQBENCH_INLINE std::uint64_t line_break_bits_bytewise(const char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        unsigned b = byte_at(p + i);
        bits |= std::uint64_t{b == '\n' || b == 0} << i;
    }
    return bits;
}

// The same a word at a time (common/swar.h), which the scalar level maps with: the bytes that
// are no break are gathered, and the bits turned over once, rather than each word's tops.
NQBENCH_INLINE std::uint64_t line_break_bits_swar(const char* p) {
    return ~gather_64(
        [p](std::size_t i) { return none_of<'\n', 0>(load_swar(p + i * swar_bytes)) & high_bit; });
}

#if defined(NQBENCH_HAS_SSE2)
NQBENCH_INLINE std::uint64_t line_break_bits_sse2(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t bits = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + quarter);
        __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, zero));
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(brk))} << (16 * quarter);
    }
    return bits;
}
#endif

#if defined(NQBENCH_HAS_NEON)
NQBENCH_INLINE std::uint64_t line_break_bits_neon(const char* p) {
    uint8x16_t brk[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        uint8x16_t v = load_bytes(p + 16 * quarter);
        brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
    }
    return bit_mask(brk[0], brk[1], brk[2], brk[3]);
}
#endif

#if defined(NQBENCH_LEVEL_AVX2)
NQBENCH_INLINE std::uint64_t bits_of(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

// The LF and zero bytes of the 64 bytes at p.
NQBENCH_INLINE std::uint64_t line_break_bits_avx2(const char* p) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return bits_of(line_breaks_avx2(lo)) | bits_of(line_breaks_avx2(hi)) << 32;
}
#endif

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

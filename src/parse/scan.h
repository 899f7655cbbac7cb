// The scans inside terms: each finds the first byte of a small set, or the terminator.
//
// The bytewise forms read up to the byte they stop at and no further: the reference that the
// others are tested against. A caller's string of exactly its bytes gets scan_exact, which reads
// no further either, a table look-up a byte, four bytes a turn. The word-at-a-time forms (the
// scalar level's) and the SIMD forms read whole words or blocks from where they start, so they
// may read up to padded_scan_reach bytes past the terminator: they run only on text that has
// them readable after it, as a pass's storage has, and as the padded entry points' callers
// promise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../common/bits.h"
#include "../common/bytes.h"
#include "../common/simd.h"
#include "../common/swar.h"

#if defined(NQBENCH_HAS_SSE2)
#include <emmintrin.h>
#endif

#include "../common/neon.h"

namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

// Bytes past the terminator that the SIMD scans read: a 64-byte step that starts at the
// terminator reads 63 of them.
inline constexpr std::size_t padded_scan_reach = 63;

// First '>' or terminator.
inline const char* scan_iri_end_bytewise(const char* p) {
    while (byte_at(p) != '>' && byte_at(p) != 0) ++p;
    return p;
}

// First terminator, space, tab, LF or '.': where a blank node label or language tag ends.
inline bool ends_label(unsigned b) {
    return b == 0 || b == ' ' || b == '\t' || b == '\n' || b == '.';
}
inline const char* scan_label_bytewise(const char* p) {
    while (!ends_label(byte_at(p))) ++p;
    return p;
}

// First '"', '\\' or terminator: where a short string ends or an escape begins.
inline const char* scan_string_end_bytewise(const char* p) {
    while (byte_at(p) != '"' && byte_at(p) != '\\' && byte_at(p) != 0) ++p;
    return p;
}

// Which of the exact scans each byte is a delimiter of, that is, stops: bit 0 the IRI's, bit 1
// the label's, bit 2 the string's; the terminator is a delimiter of all three.
struct delimiter_table {
    std::uint8_t scans[256];
};

inline constexpr delimiter_table exact_delimiters = [] {
    delimiter_table t{};
    auto at = [&t](char c) -> std::uint8_t& { return t.scans[static_cast<unsigned char>(c)]; };
    at('\0') = 7;
    at('>') = 1;
    at(' ') = at('\t') = at('\n') = at('.') = 2;
    at('"') = at('\\') = 4;
    return t;
}();

// One look-up a byte, four bytes a turn; each byte is read only once the one before it is known
// not to stop the scan, so nothing past the terminator is read.
template <std::uint8_t set>
NQBENCH_INLINE const char* scan_exact(const char* p) {
    for (;; p += 4) {
        if (exact_delimiters.scans[byte_at(p)] & set) return p;
        if (exact_delimiters.scans[byte_at(p + 1)] & set) return p + 1;
        if (exact_delimiters.scans[byte_at(p + 2)] & set) return p + 2;
        if (exact_delimiters.scans[byte_at(p + 3)] & set) return p + 3;
    }
}

// The same scans a word at a time (common/swar.h), the padded ones of the scalar level: each
// step loads the word at p, whatever its alignment, and stops at its first byte that is one of
// `stops`. A word that starts at the terminator reads swar_scan_reach bytes past it.
inline constexpr std::size_t swar_scan_reach = swar_bytes - 1;
static_assert(swar_scan_reach <= padded_scan_reach);

template <unsigned... stops>
NQBENCH_INLINE const char* scan_swar(const char* p) {
    for (;; p += swar_bytes) {
        if (swar_word found = any_of<stops...>(load_swar(p)); found != 0) {
            return p + first_byte(found);
        }
    }
}

NQBENCH_INLINE const char* scan_iri_end_swar(const char* p) { return scan_swar<'>', 0>(p); }

NQBENCH_INLINE const char* scan_string_end_swar(const char* p) {
    return scan_swar<'"', '\\', 0>(p);
}

NQBENCH_INLINE const char* scan_label_swar(const char* p) {
    return scan_swar<' ', '\t', '\n', '.', 0>(p);
}

// The lowest set bit of a nonzero mask of a scan's matches, which tells its first match
// (lowest_bit, bits.h).
NQBENCH_INLINE unsigned first_bit(std::uint64_t bits) { return lowest_bit(bits); }

#if defined(NQBENCH_HAS_SSE2)

// 16-byte blocks on x86: on x86-64, where every processor has SSE2, and in the SSE2 level's file.
using block16 = __m128i;

NQBENCH_INLINE block16 equal_to(block16 v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
NQBENCH_INLINE block16 either(block16 a, block16 b) { return _mm_or_si128(a, b); }

// The bits of the 16 bytes at `at` that `match` (16 bytes -> byte mask) picks.
template <typename Match>
NQBENCH_INLINE std::uint64_t match_bits(const char* at, Match match) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
}

// Runs `match` from p until it matches, and returns the first matching byte. `match` must
// match the terminator. Each step looks at `blocks` 16-byte blocks at once, as many as the
// term mostly needs, so that the loop seldom turns.
template <std::size_t blocks, typename Match>
NQBENCH_INLINE const char* scan_padded_baseline(const char* p, Match match) {
    static_assert(16 * blocks - 1 <= padded_scan_reach);
    for (;; p += 16 * blocks) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < blocks; ++i) bits |= match_bits(p + 16 * i, match) << (16 * i);
        if (bits != 0) return p + first_bit(bits);
    }
}

#elif defined(NQBENCH_HAS_NEON)

// 16-byte blocks on ARM: on aarch64, where NEON is always there, and in the NEON level's file
// (equal_to, load_bytes and any_byte: neon.h).
using block16 = uint8x16_t;

NQBENCH_INLINE block16 either(block16 a, block16 b) { return vorrq_u8(a, b); }

// The same loop. A step ORs the blocks' compares and tests the result at once (any_byte); only
// a step that matches builds the blocks' nibble masks to find the first byte.
template <std::size_t blocks, typename Match>
NQBENCH_INLINE const char* scan_padded_baseline(const char* p, Match match) {
    static_assert(16 * blocks - 1 <= padded_scan_reach);
    for (;; p += 16 * blocks) {
        block16 found[blocks];
        block16 any = found[0] = match(load_bytes(p));
        for (std::size_t i = 1; i < blocks; ++i) {
            any = either(any, found[i] = match(load_bytes(p + 16 * i)));
        }
        if (!any_byte(any)) continue;
        for (std::size_t i = 0;; ++i) {
            if (std::uint64_t bits = nibble_mask(found[i]); bits != 0) {
                return p + 16 * i + first_bit(bits) / 4;
            }
        }
    }
}

#endif

#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)

// The three scans over 16-byte blocks, in the target's form of the loop above: the padded scans
// of every x86-64 and aarch64 processor, and, in its level's file, of a 32-bit one that has
// SSE2 or NEON.
NQBENCH_INLINE const char* scan_iri_end_baseline(const char* p) {
    return scan_padded_baseline<4>(p, [](block16 v) {
        return either(equal_to(v, '>'), equal_to(v, 0));
    });
}

NQBENCH_INLINE const char* scan_string_end_baseline(const char* p) {
    return scan_padded_baseline<4>(p, [](block16 v) {
        return either(either(equal_to(v, '"'), equal_to(v, '\\')), equal_to(v, 0));
    });
}

// Labels and tags are a few bytes long: one block a step.
NQBENCH_INLINE const char* scan_label_baseline(const char* p) {
    return scan_padded_baseline<1>(p, [](block16 v) {
        block16 blank = either(equal_to(v, ' '), equal_to(v, '\t'));
        block16 end = either(equal_to(v, '\n'), equal_to(v, '.'));
        return either(either(blank, end), equal_to(v, 0));
    });
}

#endif

// Bytes from a short line's start that a level's window over it (the AVX2 level's: scan_avx2.h)
// and the delimited read of its statement read: the window's 64, and the three past them that a
// four-byte load of the three bytes after a term reads from the window's last byte.
inline constexpr std::size_t window_reach = 67;

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

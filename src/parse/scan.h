// The scans inside terms: each finds the first byte of a small set, or the terminator.
//
// The SSE2 forms read ahead of the terminator, but never into another page: the terminator's
// page is readable whenever the terminator is, so they never fault however close the text ends
// to an unmapped page. They may look at bytes past the terminator (and, near a page's end,
// before the start) inside that page, which is why AddressSanitizer is told to leave them be;
// the scalar forms are the reference they are tested against.
#pragma once

#include <cstdint>

#include "../common/bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__clang__) || defined(__GNUC__)
#define NQ_NO_ASAN __attribute__((no_sanitize_address))
#else
#define NQ_NO_ASAN
#endif

// First '>' or terminator.
inline const char* scan_iri_end_scalar(const char* p) {
    while (byte_at(p) != '>' && byte_at(p) != 0) ++p;
    return p;
}

// First terminator, space, tab, LF or '.': where a blank node label or language tag ends.
inline bool ends_label(unsigned b) {
    return b == 0 || b == ' ' || b == '\t' || b == '\n' || b == '.';
}
inline const char* scan_label_scalar(const char* p) {
    while (!ends_label(byte_at(p))) ++p;
    return p;
}

// First '"', '\\' or terminator: where a short string ends or an escape begins.
inline const char* scan_string_end_scalar(const char* p) {
    while (byte_at(p) != '"' && byte_at(p) != '\\' && byte_at(p) != 0) ++p;
    return p;
}

#if defined(__SSE2__)

inline __m128i equal_to(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// The bits of the 16 bytes at `at` that `match` (16 bytes -> byte mask) picks.
template <typename Match>
NQ_NO_ASAN inline std::uint64_t match_bits(const char* at, Match match) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
}

// Runs `match` from p until it matches, and returns the first matching byte. `match` must
// match the terminator. Most terms end within 64 bytes, so each step looks at 64 bytes at once
// and the loop seldom turns; a step that would cross into the next page takes one aligned
// block instead, which never does.
template <typename Match>
inline const char* scan_blocks_sse2(const char* p, Match match) {
    for (;;) {
        if ((reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 64) {
            std::uint64_t bits = match_bits(p, match) | match_bits(p + 16, match) << 16 |
                                 match_bits(p + 32, match) << 32 | match_bits(p + 48, match) << 48;
            if (bits != 0) return p + __builtin_ctzll(bits);
            p += 64;
        } else {
            const char* block = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) &
                                                              ~std::uintptr_t{15});
            std::uint64_t bits = match_bits(block, match) >> (p - block);
            if (bits != 0) return p + __builtin_ctzll(bits);
            p = block + 16;
        }
    }
}

inline const char* scan_iri_end_sse2(const char* p) {
    return scan_blocks_sse2(
        p, [](__m128i v) { return _mm_or_si128(equal_to(v, '>'), equal_to(v, 0)); });
}

inline const char* scan_string_end_sse2(const char* p) {
    return scan_blocks_sse2(p, [](__m128i v) {
        return _mm_or_si128(_mm_or_si128(equal_to(v, '"'), equal_to(v, '\\')), equal_to(v, 0));
    });
}

inline const char* scan_iri_end(const char* p) { return scan_iri_end_sse2(p); }
inline const char* scan_string_end(const char* p) { return scan_string_end_sse2(p); }

#else

inline const char* scan_iri_end(const char* p) { return scan_iri_end_scalar(p); }
inline const char* scan_string_end(const char* p) { return scan_string_end_scalar(p); }

#endif

// Labels and tags are a few bytes long: a byte loop beats any block set-up.
inline const char* scan_label(const char* p) { return scan_label_scalar(p); }

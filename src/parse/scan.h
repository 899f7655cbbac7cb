// The scans inside terms: each finds the first byte of a small set, or the terminator.
//
// The SSE2 forms load whole aligned 16-byte blocks. An aligned block never crosses a page, so
// the block that holds the terminator is readable whenever the terminator is: they never fault
// however close the text ends to an unmapped page. They may look at bytes before the start and
// after the terminator inside those blocks, which is why AddressSanitizer is told to leave them
// be; the scalar forms are the reference they are tested against.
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

// Runs `match` (block -> byte mask) over the aligned blocks from the one holding p, and returns
// the first matching byte at or after p. `match` must match the terminator.
template <typename Match>
NQ_NO_ASAN inline const char* scan_blocks_sse2(const char* p, Match match) {
    auto at = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{15};
    auto skip = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) - at);
    auto bits = static_cast<unsigned>(
                    _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(at))))) >>
                skip;
    if (bits != 0) return p + __builtin_ctz(bits);
    for (;;) {
        at += 16;
        bits = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(at)))));
        if (bits != 0) return reinterpret_cast<const char*>(at) + __builtin_ctz(bits);
    }
}

inline __m128i equal_to(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

inline const char* scan_iri_end_sse2(const char* p) {
    return scan_blocks_sse2(
        p, [](__m128i v) { return _mm_or_si128(equal_to(v, '>'), equal_to(v, 0)); });
}

inline const char* scan_label_sse2(const char* p) {
    return scan_blocks_sse2(p, [](__m128i v) {
        __m128i blank = _mm_or_si128(equal_to(v, ' '), _mm_or_si128(equal_to(v, '\t'), equal_to(v, '\n')));
        return _mm_or_si128(blank, _mm_or_si128(equal_to(v, '.'), equal_to(v, 0)));
    });
}

inline const char* scan_string_end_sse2(const char* p) {
    return scan_blocks_sse2(p, [](__m128i v) {
        return _mm_or_si128(_mm_or_si128(equal_to(v, '"'), equal_to(v, '\\')), equal_to(v, 0));
    });
}

inline const char* scan_iri_end(const char* p) { return scan_iri_end_sse2(p); }
inline const char* scan_label(const char* p) { return scan_label_sse2(p); }
inline const char* scan_string_end(const char* p) { return scan_string_end_sse2(p); }

#else

inline const char* scan_iri_end(const char* p) { return scan_iri_end_scalar(p); }
inline const char* scan_label(const char* p) { return scan_label_scalar(p); }
inline const char* scan_string_end(const char* p) { return scan_string_end_scalar(p); }

#endif

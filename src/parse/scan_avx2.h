// The term scans 32 bytes a block, for processors with AVX2. Only the AVX2 level's file
// (level_avx2.cpp), built for those processors, includes this, and it gives everything internal
// linkage: no function built here for AVX2 can stand in, at link time, for one that other
// processors run.
#pragma once

#if !defined(NQBENCH_LEVEL_AVX2)
#error "only for the AVX2 level's file"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "parse.h"
#include "scan.h"

namespace nqbench {
namespace {

NQBENCH_INLINE __m256i equal_to(__m256i v, char c) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// The bytes of a set whose members differ in their low four bits, found with one table look-up
// and one compare: each byte is compared with the set's member that shares its low bits, or
// with 0xFF, which no byte below 0x80 equals; bytes from 0x80 up look up zero, which they are
// not. `members` lists the set's bytes, the terminator among them.
//
// The table is a constant, which each scan loads once: built in the loop, as a local array, it
// costs a round of stores and a stalled load every step.
struct lookup16 {
    char bytes[16];
};

template <char... members>
inline constexpr lookup16 member_lookup = [] {
    lookup16 table{};
    for (char& t : table.bytes) t = static_cast<char>(0xFF);
    ((table.bytes[static_cast<unsigned char>(members) & 15] = members), ...);
    return table;
}();

template <char... members>
NQBENCH_INLINE __m256i member_table() {
    __m128i half =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(member_lookup<members...>.bytes));
    return _mm256_broadcastsi128_si256(half);
}

NQBENCH_INLINE __m256i block_at(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

template <char... members>
NQBENCH_INLINE std::uint32_t member_bits_of(__m256i v) {
    __m256i member = _mm256_shuffle_epi8(member_table<members...>(), v);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, member)));
}

template <char... members>
NQBENCH_INLINE std::uint32_t member_bits(const char* at) {
    return member_bits_of<members...>(block_at(at));
}

//   set                     low four bits
//   '\0' '>'                0x0 0xE
//   '\0' '"' '\\'           0x0 0x2 0xC
//   ' ' '\t' '\n' '.'       0x0 0x9 0xA 0xE
//   '\0' '\n' '"' '>' '\\'  0x0 0xA 0x2 0xE 0xC
NQBENCH_INLINE std::uint32_t iri_end_bits(const char* at) { return member_bits<'\0', '>'>(at); }
NQBENCH_INLINE std::uint32_t string_end_bits(const char* at) {
    return member_bits<'\0', '"', '\\'>(at);
}
NQBENCH_INLINE std::uint32_t line_stop_bits_of(__m256i v) {
    return member_bits_of<'\0', '\n', '"', '>', '\\'>(v);
}

// The space shares its low bits with the terminator, which takes a compare of its own.
NQBENCH_INLINE std::uint32_t label_end_bits_of(__m256i v) {
    __m256i member = _mm256_shuffle_epi8(member_table<' ', '\t', '\n', '.'>(), v);
    __m256i end = _mm256_or_si256(_mm256_cmpeq_epi8(v, member), equal_to(v, 0));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(end));
}
NQBENCH_INLINE std::uint32_t label_end_bits(const char* at) {
    return label_end_bits_of(block_at(at));
}

// Two 32-byte blocks a step.
static_assert(64 - 1 <= padded_scan_reach);
template <std::uint32_t (*bits_at)(const char*)>
NQBENCH_INLINE const char* scan_padded_avx2(const char* p) {
    for (;; p += 64) {
        std::uint64_t bits = bits_at(p) | std::uint64_t{bits_at(p + 32)} << 32;
        if (bits != 0) return p + first_bit(bits);
    }
}

// The term reader's scans (see reader.h).
struct padded_avx2_scans {
    static constexpr bool unbranched_graph = true;
};

NQBENCH_INLINE const char* iri_end(const padded_avx2_scans&, const char* p) {
    return scan_padded_avx2<iri_end_bits>(p);
}
NQBENCH_INLINE const char* string_end(const padded_avx2_scans&, const char* p) {
    return scan_padded_avx2<string_end_bits>(p);
}
NQBENCH_INLINE const char* label_end(const padded_avx2_scans&, const char* p) {
    return scan_padded_avx2<label_end_bits>(p);
}

// The scans of a line that ends within the 64 bytes from where it starts: each scan's bits for
// those bytes, taken once from the line's start, which the walk knows from the break map alone.
// A scan is then a shift and a count of zeros, where it took a load and a round of compares, on
// the chain from each term's end to the next one's start. Every scan starts at or before the
// line's terminator, which is a stop of every scan, so one is always found in the bits. The bits
// may be taken before the terminator is stored over the line's LF: the LF, which no line holds
// before its end, stops every scan too.
//
// The IRI and string scans share one set of stops, which costs a short line one round of
// compares less: an IRI's scan steps over the quotes and backslashes it meets, a string's over
// the '>'s, and neither is on the way of the usual terms. The label bits, which only blank
// nodes and language tags need, are taken from the window's bytes when a label is first
// scanned: most short lines hold none.
//
//   line      <  a  >     "  1  "     .  \n
//   stop      0  0  1  0  1  0  1  0  0  1     '"', '>', '\\', and the terminator or LF
//   label     0  0  0  1  0  0  0  1  1  1     blanks, LF, '.' and the terminator
struct window_avx2_scans {
    const char* start;
    std::uint64_t stop;
    __m256i low, high;            // the window's bytes
    mutable std::uint64_t label;  // zero until a label is scanned: the LF or terminator is one
};

inline constexpr std::size_t window_bytes = 64;

template <std::uint32_t (*bits_of)(__m256i)>
NQBENCH_INLINE std::uint64_t window_bits(__m256i low, __m256i high) {
    return bits_of(low) | std::uint64_t{bits_of(high)} << 32;
}

NQBENCH_INLINE window_avx2_scans window_avx2_at(const char* start) {
    __m256i low = block_at(start), high = block_at(start + 32);
    return {start, window_bits<line_stop_bits_of>(low, high), low, high, 0};
}

NQBENCH_INLINE const char* first_in_window(const char* start, std::uint64_t bits, const char* p) {
    return p + first_bit(bits >> static_cast<unsigned>(p - start));
}

// The empty asm keeps the test for '>' first, which clang would put after the rarer ones.
NQBENCH_INLINE const char* iri_end(const window_avx2_scans& s, const char* p) {
    for (;; ++p) {
        p = first_in_window(s.start, s.stop, p);
        unsigned b = byte_at(p);
        if (b == '>') return p;
        __asm__("" : "+r"(b));
        if (b != '"' && b != '\\') return p;
    }
}
NQBENCH_INLINE const char* string_end(const window_avx2_scans& s, const char* p) {
    for (;; ++p) {
        p = first_in_window(s.start, s.stop, p);
        if (byte_at(p) != '>') return p;
    }
}
NQBENCH_INLINE const char* label_end(const window_avx2_scans& s, const char* p) {
    if (s.label == 0) s.label = window_bits<label_end_bits_of>(s.low, s.high);
    return first_in_window(s.start, s.label, p);
}

// The first three bytes at p, the first in the low byte. Reads four, which from a window's last
// byte run three bytes past it (see window_reach).
NQBENCH_INLINE std::uint32_t three_bytes_at(const char* p) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes & 0xFFFFFF;
}

constexpr std::uint32_t bytes_of(char a, char b, char c = 0) {
    return std::uint32_t{static_cast<unsigned char>(a)} |
           std::uint32_t{static_cast<unsigned char>(b)} << 8 |
           std::uint32_t{static_cast<unsigned char>(c)} << 16;
}

// Where the lowest stop left is; takes it away.
NQBENCH_INLINE const char* take_stop(const window_avx2_scans& s, std::uint64_t* stops) {
    const char* at = s.start + first_bit(*stops);
    *stops &= *stops - 1;
    return at;
}

// The last byte of the label that starts at p, as label_end finds its end; takes away the stops
// before that end, which a label may hold.
NQBENCH_INLINE const char* take_label(const window_avx2_scans& s, const char* p,
                                      std::uint64_t* stops) {
    const char* last = label_end(s, p) - 1;
    *stops &= ~std::uint64_t{0} << static_cast<unsigned>(last + 1 - s.start);
    return last;
}

// p is at the '_' of a blank node written "_:": returns its last byte, as read_blank_node finds
// its end, and takes away the stops before its end; null for anything else.
NQBENCH_INLINE const char* plain_blank_node_last(const window_avx2_scans& s, const char* p,
                                                 std::uint64_t* stops) {
    if (byte_at(p + 1) != ':') return nullptr;
    return take_label(s, p + 2, stops);
}

// Reads, from its window's stops, the statement that most short lines hold: from `first`, an
// IRI or blank node subject, an IRI predicate, and an IRI, a blank node or a string with no
// escapes, a language tag or a datatype IRI as the object, one space apart, then " ." or a
// graph IRI or blank node after one space. Each IRI and string then ends at the next stop,
// which the reader would scan to: the lowest bit left, with no chain of shifts from one term's
// end to the next one's start, and no test for the blanks between terms. Fills q as
// parse_line_with would and returns true; returns false, having filled nothing, on any other
// line, which the reader then reads. The bytes compared are inside the line, as no byte
// compared is the terminator until one differs; the blanks that may stand before `first` are
// no stops.
//
//   line    <  s  >     <  p  >     "  1  "     .  \n
//   stop    0  0  1  0  0  0  1  0  1  0  1  0  0  1
NQBENCH_INLINE bool read_plain_quad(const window_avx2_scans& s, const char* first, quad* q) {
    std::uint64_t stops = s.stop;
    const char* end = nullptr;  // the last byte of the term read
    if (byte_at(first) == '<') {
        end = take_stop(s, &stops);
        if (three_bytes_at(end) != bytes_of('>', ' ', '<')) return false;
    } else if (byte_at(first) == '_') {
        end = plain_blank_node_last(s, first, &stops);
        if (end == nullptr || (three_bytes_at(end + 1) & 0xFFFF) != bytes_of(' ', '<')) {
            return false;
        }
    } else {
        return false;
    }
    const char* predicate = end + 2;
    end = take_stop(s, &stops);
    std::uint32_t after = three_bytes_at(end);
    const char* object = end + 2;
    if (after == bytes_of('>', ' ', '<')) {
        end = take_stop(s, &stops);
        if (byte_at(end) != '>') return false;
    } else if (after == bytes_of('>', ' ', '"')) {
        take_stop(s, &stops);  // the opening quote
        end = take_stop(s, &stops);
        if (byte_at(end) != '"') return false;
        if (byte_at(end + 1) == '@') {
            end = take_label(s, end + 2, &stops);
        } else if (byte_at(end + 1) == '^') {
            if (three_bytes_at(end + 1) != bytes_of('^', '^', '<')) return false;
            end = take_stop(s, &stops);
            if (byte_at(end) != '>') return false;
        }
    } else if (after == bytes_of('>', ' ', '_')) {
        end = plain_blank_node_last(s, object, &stops);
        if (end == nullptr) return false;
    } else {
        return false;
    }
    after = three_bytes_at(end + 1) & 0xFFFF;
    const char* graph = nullptr;
    if (after == bytes_of(' ', '<')) {
        if (byte_at(take_stop(s, &stops)) != '>') return false;
        graph = end + 2;
    } else if (after == bytes_of(' ', '_')) {
        const char* last = plain_blank_node_last(s, end + 2, &stops);
        if (last == nullptr) return false;
        __asm__ volatile("" : : "r"(last));
        graph = end + 2;
    } else if (after != bytes_of(' ', '.')) {
        return false;
    }
    *q = quad{first, predicate, object, graph, graph != nullptr};
    return true;
}

}  // namespace
}  // namespace nqbench

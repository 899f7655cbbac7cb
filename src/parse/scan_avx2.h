// The term scans 32 bytes a block, for processors with AVX2. Only the AVX2 level's file
// (level_avx2.cpp), built for those processors, includes this, in its namespace (simd.h).
#pragma once

#if !defined(NQBENCH_LEVEL_AVX2)
#error "only for the AVX2 level's file"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "parse.h"
#include "scan.h"

namespace nqbench::inline NQBENCH_LEVEL_NS {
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

// Whether the members can share one table: each below 0x80, and no two with the same low four
// bits, which would take the same entry.
template <char... members>
constexpr bool fits_one_lookup() {
    const unsigned bytes[] = {static_cast<unsigned char>(members)...};
    for (std::size_t i = 0; i < sizeof...(members); ++i) {
        if (bytes[i] >= 0x80) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if ((bytes[i] & 15) == (bytes[j] & 15)) return false;
        }
    }
    return true;
}

template <char... members>
inline constexpr lookup16 member_lookup = [] {
    static_assert(fits_one_lookup<members...>(), "members below 0x80 with distinct low four bits");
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
NQBENCH_INLINE std::uint32_t line_delimiter_bits_of(__m256i v) {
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
// those bytes, taken once from the line's start, which the walk knows from the break map alone. A
// scan is then a shift and a count of zeros, where it took a load and a round of compares, on the
// chain from each term's end to the next one's start. Every scan starts at or before the line's
// terminator, which is a delimiter of every scan, so one is always found in the bits. The bits may
// be taken before the terminator is stored over the line's LF: the LF, which no line holds before
// its end, is a delimiter of every scan too.
//
// The IRI and string scans share one set of delimiters, which costs a short line one round of
// compares less: an IRI's scan steps over the quotes and backslashes it meets, a string's over
// the '>'s, and neither is on the way of the usual terms. The label bits, which only blank
// nodes and language tags need, are taken from the window's bytes when a label is first
// scanned: most short lines hold none.
//
//   line      <  a  >     "  1  "     .  \n
//   delimiter 0  0  1  0  1  0  1  0  0  1     '"', '>', '\\', and the terminator or LF
//   label     0  0  0  1  0  0  0  1  1  1     blanks, LF, '.' and the terminator
struct window_avx2_scans {
    const char* start;
    std::uint64_t delimiters;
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
    return {start, window_bits<line_delimiter_bits_of>(low, high), low, high, 0};
}

NQBENCH_INLINE const char* first_in_window(const char* start, std::uint64_t bits, const char* p) {
    return p + first_bit(bits >> static_cast<unsigned>(p - start));
}

// The empty asm keeps the test for '>' first, which clang would put after the rarer ones.
NQBENCH_INLINE const char* iri_end(const window_avx2_scans& s, const char* p) {
    for (;; ++p) {
        p = first_in_window(s.start, s.delimiters, p);
        unsigned b = byte_at(p);
        if (b == '>') return p;
        __asm__("" : "+r"(b));
        if (b != '"' && b != '\\') return p;
    }
}
NQBENCH_INLINE const char* string_end(const window_avx2_scans& s, const char* p) {
    for (;; ++p) {
        p = first_in_window(s.start, s.delimiters, p);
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

// Where the lowest delimiter left is; takes it away.
NQBENCH_INLINE const char* take_delimiter(const window_avx2_scans& s, std::uint64_t* delimiters) {
    const char* at = s.start + first_bit(*delimiters);
    *delimiters &= *delimiters - 1;
    return at;
}

// The last byte of the label that starts at p, as label_end finds its end; takes away the
// delimiters before that end, which a label may hold.
NQBENCH_INLINE const char* take_label(const window_avx2_scans& s, const char* p,
                                      std::uint64_t* delimiters) {
    const char* last = label_end(s, p) - 1;
    *delimiters &= ~std::uint64_t{0} << static_cast<unsigned>(last + 1 - s.start);
    return last;
}

// p is at the '_' of a blank node written "_:": returns its last byte, as read_blank_node finds
// its end, and takes away the delimiters before its end; null for anything else.
NQBENCH_INLINE const char* delimited_blank_node_last(const window_avx2_scans& s, const char* p,
                                                     std::uint64_t* delimiters) {
    if (byte_at(p + 1) != ':') return nullptr;
    return take_label(s, p + 2, delimiters);
}

// The delimited read's steps, each the counterpart of the reader's step that it is named after
// (reader.h), and to be changed in step with it. Each takes the delimiters of its term away as
// it reads, so that the next term's end is the lowest delimiter left, and returns its term's
// last byte, or null where the delimiters do not read the line.

// read_term_at on a subject: an IRI or a blank node, followed by " <".
NQBENCH_INLINE const char* read_delimited_subject(const window_avx2_scans& s, const char* first,
                                                  std::uint64_t* delimiters) {
    if (byte_at(first) == '<') {
        const char* end = take_delimiter(s, delimiters);
        return three_bytes_at(end) == bytes_of('>', ' ', '<') ? end : nullptr;
    }
    if (byte_at(first) == '_') {
        const char* end = delimited_blank_node_last(s, first, delimiters);
        if (end == nullptr || (three_bytes_at(end + 1) & 0xFFFF) != bytes_of(' ', '<')) {
            return nullptr;
        }
        return end;
    }
    return nullptr;
}

// read_term_at on an object, given the predicate's last byte, its '>' if the delimiters read the
// line: an IRI, a blank node, or a string with no escapes and a language tag, a datatype IRI or
// neither.
NQBENCH_INLINE const char* read_delimited_object(const window_avx2_scans& s,
                                                 const char* predicate_end,
                                                 std::uint64_t* delimiters) {
    std::uint32_t after = three_bytes_at(predicate_end);
    if (after == bytes_of('>', ' ', '<')) {
        const char* end = take_delimiter(s, delimiters);
        return byte_at(end) == '>' ? end : nullptr;
    }
    if (after == bytes_of('>', ' ', '"')) {
        take_delimiter(s, delimiters);  // the opening quote
        const char* end = take_delimiter(s, delimiters);
        if (byte_at(end) != '"') return nullptr;
        if (byte_at(end + 1) == '@') return take_label(s, end + 2, delimiters);
        if (byte_at(end + 1) != '^') return end;
        if (three_bytes_at(end + 1) != bytes_of('^', '^', '<')) return nullptr;
        end = take_delimiter(s, delimiters);
        return byte_at(end) == '>' ? end : nullptr;
    }
    if (after == bytes_of('>', ' ', '_'))
        return delimited_blank_node_last(s, predicate_end + 2, delimiters);
    return nullptr;
}

// read_graph, given the object's last byte: " ." or, after one space, a graph IRI or blank
// node, whose start it stores in *graph (null for none). Returns false where the delimiters do
// not read the line. The graph is scanned to its end, as read_graph scans it.
NQBENCH_INLINE bool read_delimited_graph(const window_avx2_scans& s, const char* object_end,
                                         std::uint64_t* delimiters, const char** graph) {
    std::uint32_t after = three_bytes_at(object_end + 1) & 0xFFFF;
    *graph = nullptr;
    if (after == bytes_of(' ', '<')) {
        if (byte_at(take_delimiter(s, delimiters)) != '>') return false;
        *graph = object_end + 2;
        return true;
    }
    if (after == bytes_of(' ', '_')) {
        const char* last = delimited_blank_node_last(s, object_end + 2, delimiters);
        if (last == nullptr) return false;
        __asm__ volatile("" : : "r"(last));
        *graph = object_end + 2;
        return true;
    }
    return after == bytes_of(' ', '.');
}

// Reads, from its window's delimiters, the statement that most short lines hold: from `first`,
// an IRI or blank node subject, an IRI predicate, and an IRI, a blank node or a string with no
// escapes, a language tag or a datatype IRI as the object, one space apart, then " ." or a
// graph IRI or blank node after one space. Each IRI and string then ends at the next
// delimiter, which the reader would scan to: the lowest bit left, with no chain of shifts from
// one term's end to the next one's start, and no test for the blanks between terms. Fills q as
// parse_line_with would and returns true; returns false, having filled nothing, on any other
// line, which the reader then reads. The bytes compared are inside the line, as no byte
// compared is the terminator until one differs; the blanks that may stand before `first` are
// no delimiters.
//
//   line    <  s  >     <  p  >     "  1  "     .  \n
//   delim.  0  0  1  0  0  0  1  0  1  0  1  0  0  1
NQBENCH_INLINE bool read_delimited_quad(const window_avx2_scans& s, const char* first, quad* q) {
    std::uint64_t delimiters = s.delimiters;
    const char* subject_end = read_delimited_subject(s, first, &delimiters);
    if (subject_end == nullptr) return false;
    // The predicate, an IRI, ends at the next delimiter, which read_delimited_object checks.
    const char* predicate_end = take_delimiter(s, &delimiters);
    const char* object_end = read_delimited_object(s, predicate_end, &delimiters);
    if (object_end == nullptr) return false;
    const char* graph = nullptr;
    if (!read_delimited_graph(s, object_end, &delimiters, &graph)) return false;
    *q = quad{first, subject_end + 2, predicate_end + 2, graph, graph != nullptr};
    return true;
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

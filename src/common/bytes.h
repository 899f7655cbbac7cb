// Byte classes shared by the term reader and both file passes.
#pragma once

#include <cstdint>

// For the steps of the scans and the term reader: each is small, and inlined into its caller
// whatever the compiler's heuristics say, so that a pass's loop over the lines is one function
// that the caller's target attributes (AVX2, say) apply to throughout. clang inlines a callee
// with a target attribute only into a caller that has it too, and a chain of steps left out of
// line by its heuristics keeps the SIMD scans out of line with it.
#define NQBENCH_INLINE inline __attribute__((always_inline))

namespace nqbench {

// Every byte is read through here, as an unsigned value: 0x80-0xFF are content bytes,
// never negative.
NQBENCH_INLINE unsigned byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// Class of the bytes 0x00-0x20, bit n for byte n: a set bit is a stop byte, a clear bit a blank.
//
//   bit 32 (space)  bits 31..16          bits 15..8   bits 7..0
//   0               1111 1111 1111 1111  1101 1001    1111 1111
//                                          ^  ^^ bit 13 (CR), 10 (LF), 9 (tab)
inline constexpr std::uint64_t low_byte_stops = 0xFFFFFFFEFFFFD9FF;

NQBENCH_INLINE bool is_blank(unsigned b) { return b <= 0x20 && ((low_byte_stops >> b) & 1) == 0; }
inline bool is_stop(unsigned b) { return b <= 0x20 && ((low_byte_stops >> b) & 1) != 0; }

// p + 1 when the byte at p is c, else p, by a branch. Compilers like to turn the plain form into
// flag arithmetic (p += *p == c), which makes every later load from p wait on this byte's load:
// in the term reader, a few cycles more on each term's chain. A branch that is predicted right
// costs the chain nothing. The empty asm on one path is what keeps it a branch.
NQBENCH_INLINE const char* skip_byte(const char* p, unsigned c) {
    if (byte_at(p) == c) {
        ++p;
        __asm__ volatile("" : "+r"(p));
    }
    return p;
}

// Advances over tabs, LFs, CRs and spaces; stops at anything else, the terminator included.
NQBENCH_INLINE const char* skip_blanks(const char* p) {
    // Terms are mostly one space apart.
    p = skip_byte(p, ' ');
    while (is_blank(byte_at(p))) ++p;
    return p;
}

}  // namespace nqbench

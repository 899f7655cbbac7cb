// Byte compares a register's width at a time, for the scalar level's kernels: 8 bytes a step on
// 64-bit targets, 4 on 32-bit ones, each compare exact in every byte of the word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bytes.h"

namespace nqbench {

#if UINTPTR_MAX > 0xFFFFFFFFu
using swar_word = std::uint64_t;
#else
using swar_word = std::uint32_t;
#endif

inline constexpr std::size_t swar_bytes = sizeof(swar_word);

// The byte c in every byte of a word.
NQBENCH_INLINE constexpr swar_word every_byte(unsigned c) {
    return static_cast<swar_word>(~swar_word{0} / 0xFF * c);
}

inline constexpr swar_word low_seven = every_byte(0x7F);
inline constexpr swar_word high_bit = every_byte(0x80);

// The bytes at p, byte i in bits 8i to 8i + 7 whatever the byte order, so that bit masks built
// from them number the bytes as the SIMD forms do.
NQBENCH_INLINE swar_word load_swar(const char* p) {
    swar_word w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof w == 8) {
        w = __builtin_bswap64(w);
    } else {
        w = __builtin_bswap32(w);
    }
#endif
    return w;
}

// The top bit of each byte set where the byte is not zero, the low seven bits anything. Exact
// in every byte: adding 0x7F to the low seven bits sets the top bit for each of them but zero
// and never carries into the next byte (0x7F + 0x7F is 0xFE), and the byte's own top bit is
// ORed in. (The usual "has a zero byte" test, (x - 0x01..) & ~x & 0x80.., borrows across bytes
// and marks a 0x01 above a zero byte too.)
//
//   byte        00    01    41    80    FF
//   low + 7F    7F    80    C0    7F    FE
//   | byte      7F    81    C1    FF    FF     top bit: 0 1 1 1 1
NQBENCH_INLINE swar_word nonzero_bytes(swar_word x) { return ((x & low_seven) + low_seven) | x; }

// The top bit of each byte of w that is not c.
NQBENCH_INLINE swar_word other_than(swar_word w, unsigned c) {
    return nonzero_bytes(w ^ every_byte(c));
}

// One bit for each byte whose top bit is set in `tops` (no other bit set), bit i for byte i: a
// multiply gathers the top bits, each moved by its own distance, into the word's top byte (or
// top four bits), with no two partial products on the same bit, so nothing carries.
//
//   64-bit: (tops >> 7) * 0x0102040810204080 >> 56    bit 8i -> bit 56 + i
//   32-bit: (tops >> 7) * 0x10204080 >> 28            bit 8i -> bit 28 + i
NQBENCH_INLINE unsigned byte_bits(swar_word tops) {
    if constexpr (sizeof(swar_word) == 8) {
        return static_cast<unsigned>(((tops >> 7) * 0x0102040810204080u) >> 56);
    } else {
        return static_cast<unsigned>(((tops >> 7) * 0x10204080u) >> 28);
    }
}

// Gathers 64 bytes' bits from the per-word bits that `bits_of` (word index -> byte_bits) gives,
// in two 32-bit halves, which a 32-bit target keeps in one register each.
template <typename BitsOf>
NQBENCH_INLINE std::uint64_t gather_64(BitsOf bits_of) {
    constexpr std::size_t half = 32 / swar_bytes;
    std::uint32_t low = 0, high = 0;
    for (std::size_t i = 0; i < half; ++i) {
        low |= bits_of(i) << (i * swar_bytes);
        high |= bits_of(i + half) << (i * swar_bytes);
    }
    return std::uint64_t{high} << 32 | low;
}

}  // namespace nqbench

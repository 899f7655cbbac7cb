// Byte compares a register's width at a time, for the scalar level's kernels and scans: 8 bytes
// a step on 64-bit targets, 4 on 32-bit ones, each compare exact in every byte of the word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes.h"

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
// from them number the bytes as the SIMD forms do. This is the one place where the byte order
// matters: everything else works within each byte.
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

// The top bit of each byte of w that is none of the bytes cs (each below 0x80), the low seven
// bits anything. Exact in every byte: a byte's low seven bits XOR c are zero only where the
// byte is c or c + 0x80, adding 0x7F to them sets the top bit for every other value and never
// carries into the next byte (0x7F + 0x7F is 0xFE), and the byte's own top bit, which no c
// has, is ORed in. (The usual "has a zero byte" test, (x - 0x01..) & ~x & 0x80.., borrows
// across bytes and marks a 0x01 above a zero byte too.) For c = 0:
//
//   byte        00    01    41    80    FF
//   low + 7F    7F    80    C0    7F    FE
//   | byte      7F    81    C1    FF    FF     top bit: 0 1 1 1 1
//
// The low seven bits are taken once for all of cs, and once for every call on the same word.
template <unsigned... cs>
NQBENCH_INLINE swar_word none_of(swar_word w) {
    static_assert(sizeof...(cs) > 0 && ((cs < 0x80) && ...));
    swar_word low = w & low_seven;
    return ((((low ^ every_byte(cs)) + low_seven) & ...)) | w;
}

// The top bit, and no other, of each byte of w that is one of cs.
template <unsigned... cs>
NQBENCH_INLINE swar_word any_of(swar_word w) {
    return ~none_of<cs...>(w) & high_bit;
}

// The index of the first byte whose top bit is set in `tops` (nonzero, no other bits set).
NQBENCH_INLINE unsigned first_byte(swar_word tops) {
    if constexpr (sizeof(swar_word) == 8) {
        return static_cast<unsigned>(__builtin_ctzll(tops)) / 8;
    } else {
        return static_cast<unsigned>(__builtin_ctz(tops)) / 8;
    }
}

// 64 bytes' bits, bit i for byte i, from the tops of their words that `tops_of` (word index ->
// top bits, no other bit set) gives: a multiply moves each top bit by its own distance into the
// product's top byte, with no two partial products on the same bit, so nothing carries. On
// 32-bit targets one multiply takes two words, the first's tops moved down to bit 3 of each
// byte; the result is built in two 32-bit halves, one register each.
//
//   64-bit: tops * 0x0002040810204081 >> 56         bit 8i + 7 -> bit 56 + i
//   32-bit: ((a >> 4) | b) * 0x00204081 >> 24       a's bit 8i + 3 -> 24 + i,
//                                                   b's bit 8i + 7 -> 28 + i
//
// The 32-bit multiplier, bits 21, 14, 7 and 0, takes b's byte 0 top (bit 7) to bit 28, byte 1's
// (bit 15) to 29, byte 2's to 30 and byte 3's to 31; every other product lands below bit 24 or
// past bit 31.
template <typename TopsOf>
NQBENCH_INLINE std::uint64_t gather_64(TopsOf tops_of) {
    std::uint32_t low = 0, high = 0;
    if constexpr (sizeof(swar_word) == 8) {
        auto bits = [&](std::size_t i) {
            return static_cast<std::uint32_t>((tops_of(i) * 0x0002040810204081u) >> 56);
        };
        for (std::size_t i = 0; i < 4; ++i) {
            low |= bits(i) << (8 * i);
            high |= bits(i + 4) << (8 * i);
        }
    } else {
        auto bits = [&](std::size_t i) {
            std::uint32_t pair = (tops_of(i) >> 4) | tops_of(i + 1);
            return (pair * 0x00204081u) >> 24;
        };
        for (std::size_t i = 0; i < 4; ++i) {
            low |= bits(2 * i) << (8 * i);
            high |= bits(2 * i + 8) << (8 * i);
        }
    }
    return std::uint64_t{high} << 32 | low;
}

}  // namespace nqbench

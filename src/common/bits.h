// Counting the bits of a 64-bit mask. The compilers' 64-bit builtins become calls of libgcc's
// __popcountdi2 and __ctzdi2 where the target has no instruction for them (g++ on 32-bit
// targets, and for popcount on x86-64 without popcnt), and a binary that calls those loads
// libgcc_s.so.1: there the same is done in registers, a 32-bit half at a time on 32-bit targets.
#pragma once

#include <cstdint>

#include "bytes.h"

namespace nqbench {

// The set bits of a 32-bit word, summed in pairs, nibbles and bytes, then the bytes by a
// multiply.
NQBENCH_INLINE unsigned count_bits_32(std::uint32_t bits) {
    bits -= (bits >> 1) & 0x55555555u;
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
}

NQBENCH_INLINE unsigned bit_count(std::uint64_t bits) {
#if defined(__clang__) || defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(__builtin_popcountll(bits));
#elif UINTPTR_MAX > 0xFFFFFFFFu
    // (g++ still compiles this to popcnt where the target has it: the AVX2 level.)
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<unsigned>((bits * 0x0101010101010101) >> 56);
#else
    return count_bits_32(static_cast<std::uint32_t>(bits)) +
           count_bits_32(static_cast<std::uint32_t>(bits >> 32));
#endif
}

// The index of the lowest set bit of a nonzero mask.
NQBENCH_INLINE unsigned lowest_bit(std::uint64_t bits) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    auto low = static_cast<std::uint32_t>(bits);
    if (low != 0) return static_cast<unsigned>(__builtin_ctz(low));
    return 32 + static_cast<unsigned>(__builtin_ctz(static_cast<std::uint32_t>(bits >> 32)));
#endif
}

}  // namespace nqbench

// Bit masks from NEON compares, for the ARM forms of the scans and kernels: on aarch64, and in
// the 32-bit NEON level's file (simd.h).
//
// NEON has no movemask: a compare leaves 0xFF or 0x00 in each byte, and the mask is built from
// those bytes. Both forms here stay in the vector unit until one move to a general register, which
// is what current Arm cores run fastest (a per-byte emulation of movemask is several times slower).
#pragma once

#include <cstdint>

#include "bytes.h"
#include "simd.h"

#if defined(NQBENCH_HAS_NEON)
#include <arm_neon.h>

namespace nqbench {

// Four bits for each byte of a 16-byte compare, by narrowing each 16-bit lane with a shift of 4
// (shrn): the lowest set bit, divided by four, is the first matching byte.
//
//   bytes       00 FF 00 00 ...          (byte 1 matches)
//   mask        0x...0000F0              bits 4-7 set
NQBENCH_INLINE std::uint64_t nibble_mask(uint8x16_t matches) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(matches), 4)), 0);
}

// Whether any byte of a compare matched.
NQBENCH_INLINE bool any_byte(uint8x16_t matches) {
#if defined(__aarch64__)
    return vmaxvq_u8(matches) != 0;  // one across-vector maximum (umaxv)
#else
    // 32-bit NEON has no across-vector forms: the two halves ORed into one 64-bit lane.
    uint8x8_t both = vorr_u8(vget_low_u8(matches), vget_high_u8(matches));
    return vget_lane_u64(vreinterpret_u64_u8(both), 0) != 0;
#endif
}

// One bit for each byte of four 16-byte compares, bit i for byte i of the 64: each byte keeps
// its own bit of a byte (1, 2, 4, ... 128, twice over), and three rounds of pairwise adds
// (addp) sum each run of eight into one byte.
//
//   byte          0  1  2 ... 7    8 ...15   16 ...
//   weight        1  2  4 ... 128  1 ...128  1 ...
//   after addp    bytes 0-7 of block 0 -> byte 0 of the mask, bytes 8-15 -> byte 1, ...
//
// The weights are built from a 64-bit lane, whose lowest byte is byte 0 whatever the byte order
// (the lanes of a vector initializer follow the byte order: reversed on aarch64_be).
NQBENCH_INLINE std::uint64_t bit_mask(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
    const uint8x16_t weight = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201));
#if defined(__aarch64__)
    uint8x16_t low = vpaddq_u8(vandq_u8(m0, weight), vandq_u8(m1, weight));
    uint8x16_t high = vpaddq_u8(vandq_u8(m2, weight), vandq_u8(m3, weight));
    uint8x16_t sum = vpaddq_u8(low, high);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
#else
    // 32-bit NEON adds pairs of 8-byte halves only: the same three rounds, a half at a time.
    auto pairs = [weight](uint8x16_t m) {
        uint8x16_t w = vandq_u8(m, weight);
        return vpadd_u8(vget_low_u8(w), vget_high_u8(w));
    };
    uint8x8_t sum = vpadd_u8(vpadd_u8(pairs(m0), pairs(m1)), vpadd_u8(pairs(m2), pairs(m3)));
    return vget_lane_u64(vreinterpret_u64_u8(sum), 0);
#endif
}

NQBENCH_INLINE uint8x16_t equal_to(uint8x16_t v, char c) {
    return vceqq_u8(v, vdupq_n_u8(static_cast<std::uint8_t>(c)));
}

NQBENCH_INLINE uint8x16_t load_bytes(const char* p) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
}

}  // namespace nqbench

#endif

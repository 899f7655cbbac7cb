// Bit masks from NEON compares, for the aarch64 forms of the scans and kernels.
//
// NEON has no movemask: a compare leaves 0xFF or 0x00 in each byte, and the mask is built from
// those bytes. Both forms here stay in the vector unit until one move to a general register, which
// is what current Arm cores run fastest (a per-byte emulation of movemask is several times slower).
#pragma once

#include <cstdint>

#if defined(__aarch64__)
#include <arm_neon.h>

namespace nqbench {

// Four bits for each byte of a 16-byte compare, by narrowing each 16-bit lane with a shift of 4
// (shrn): the lowest set bit, divided by four, is the first matching byte.
//
//   bytes       00 FF 00 00 ...          (byte 1 matches)
//   mask        0x...0000F0              bits 4-7 set
inline std::uint64_t nibble_mask(uint8x16_t matches) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(matches), 4)), 0);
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
inline std::uint64_t bit_mask(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
    const uint8x16_t weight = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201));
    uint8x16_t low = vpaddq_u8(vandq_u8(m0, weight), vandq_u8(m1, weight));
    uint8x16_t high = vpaddq_u8(vandq_u8(m2, weight), vandq_u8(m3, weight));
    uint8x16_t sum = vpaddq_u8(low, high);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

inline uint8x16_t equal_to(uint8x16_t v, char c) {
    return vceqq_u8(v, vdupq_n_u8(static_cast<std::uint8_t>(c)));
}

inline uint8x16_t load_bytes(const char* p) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
}

}  // namespace nqbench

#endif

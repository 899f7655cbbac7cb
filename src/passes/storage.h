// The storage that both passes read into, the scans that find a chunk's first break in it, and its
// break map: where its LF and zero bytes are, which each level maps with its own kernel
// (level_*.cpp). How a chunk is cut from it is chunks.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bits.h"
#include "../common/bytes.h"

namespace nqbench {

// The most that one chunk holds, as with fgets into a 4096-byte buffer.
inline constexpr std::size_t chunk_limit = 4095;

// Bytes after the data that the kernels may read (their reach, which each asserts against
// this), and room for the in-place terminator.
inline constexpr std::size_t storage_slack = 128;

// Storage that both passes read into; see bench/ for how it was chosen.
inline constexpr std::size_t line_storage_size = std::size_t{128} << 10;

// Index of the first LF or zero byte in p[0, n), or n.
NQBENCH_INLINE std::size_t find_line_break_bytewise(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && byte_at(p + i) != '\n' && byte_at(p + i) != 0) ++i;
    return i;
}

// The same with the C library's scans, which take many bytes a step where the processor can: for
// the chunks of a line source with no break map, which are mostly those of long lines.
NQBENCH_INLINE std::size_t find_line_break_libc(const char* p, std::size_t n) {
    std::size_t length = strnlen(p, n);
    const void* lf = std::memchr(p, '\n', length);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : length;
}

// The break map of a stretch of storage, bit i for byte i, 64 bytes a block:
//
//   bytes     <  a  >  \n  b  \0  c  \n
//   bits      0  0  0  1   0  1   0  1     LF and zero bytes
//
// Blocks past the data hold whatever bits the slack gave, or stale ones: readers look only
// inside the data.
inline constexpr std::size_t index_blocks = line_storage_size / 64 + 2;

// The break map of a storage: its bits, and for each block the first block at or after it that
// holds a break ("busy"), so that the next break is found with no loop. The block just past
// the data holds the end's own break.
struct break_map {
    std::uint64_t bits[index_blocks];
    std::uint32_t busy[index_blocks];
};

// The fast pass's view of 64 bytes of storage, bit i for byte i, which each level marks with its
// own kernel (kernels.h):
//
//   bytes     <  h  >     _  :  b  .  \n \0
//   breaks    0  0  0  0  0  0  0  0  1  1     LF and zero bytes
//   markers   1  0  0  0  1  0  0  0  0  0     '<', and '_' followed by ':'
//   full      0  0  0  0  0  0  0  1  0  0     '.'
//   stops
struct mark_block {
    std::uint64_t breaks;
    std::uint64_t markers;
    std::uint64_t full_stops;
};

// The first break at or after `from`, an offset inside the mapped data; an offset at or past
// the data's end when none is left.
NQBENCH_INLINE std::size_t next_break(const break_map* map, std::size_t from) {
    std::size_t block = from / 64;
    std::uint64_t bits = map->bits[block] & (~std::uint64_t{0} << (from % 64));
    std::size_t found = bits != 0 ? block : map->busy[block + 1];
    bits = bits != 0 ? bits : map->bits[found];
    return found * 64 + lowest_bit(bits);
}

// How far the first break within the 64 bytes from `from` lies from it, or 64 when none does.
// The bits are those of the block that holds `from` and of the next, joined with no branch on
// which of the two holds the break: in a run of short lines that is anyone's guess. `from` is
// inside the mapped data or at its end.
NQBENCH_INLINE std::size_t break_within_block(const break_map* map, std::size_t from) {
    std::size_t block = from / 64;
    unsigned shift = from % 64;
#if defined(__SIZEOF_INT128__)
    // One double shift, where the compilers build the plain form from three shifts.
    __extension__ using two_words = unsigned __int128;
    auto bits = static_cast<std::uint64_t>(
        (two_words{map->bits[block + 1]} << 64 | map->bits[block]) >> shift);
#else
    std::uint64_t bits = map->bits[block] >> shift | (map->bits[block + 1] << 1) << (63 - shift);
#endif
    return bits != 0 ? lowest_bit(bits) : 64;
}

// Bytes past the data that mapping it reads: the rest of the block that holds its last byte.
inline constexpr std::size_t break_map_reach = 63;
static_assert(break_map_reach <= storage_slack);

// Starts a break map at the block just past n bytes: its break, and its busy entry. Returns the
// block.
NQBENCH_INLINE std::size_t start_break_map(std::size_t n, break_map* map) {
    std::size_t end = (n + 63) / 64;
    map->bits[end] = 1;
    map->busy[end] = static_cast<std::uint32_t>(end);
    return end;
}

// Records a block's bits, and returns its busy entry given the next block's, without a branch:
// whether a block holds a break is anyone's guess.
NQBENCH_INLINE std::uint32_t record_block(break_map* map, std::size_t block, std::uint64_t bits,
                                          std::uint32_t busy) {
    map->bits[block] = bits;
    std::uint32_t held = bits != 0 ? ~std::uint32_t{0} : 0;
    busy = (static_cast<std::uint32_t>(block) & held) | (busy & ~held);
    map->busy[block] = busy;
    return busy;
}

// Maps the breaks of p[0, n) block by block from the last one back, each block's bits from
// `bits_at`.
template <typename BitsAt>
NQBENCH_INLINE void map_blocks(const char* p, std::size_t n, break_map* map, BitsAt bits_at) {
    std::size_t block = start_break_map(n, map);
    std::uint32_t busy = map->busy[block];
    while (block-- > 0) busy = record_block(map, block, bits_at(p + block * 64), busy);
}

}  // namespace nqbench

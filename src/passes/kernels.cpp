/*
 * Runs each mapping with the kernel from the given level's entry, or with a bytewise reference
 * that looks up no entry.
 */
#include "kernels.h"

#include "../common/dispatch.h"

namespace nqbench {

void map_lines(const char* p, std::size_t n, break_map* map, simd_level level) {
    entry_for(level).map_lines(p, n, map);
}

void map_marks(const char* p, std::size_t blocks, mark_block* map, simd_level level) {
    entry_for(level).map_marks(p, blocks, map);
}

void map_marks_reference(const char* p, std::size_t blocks, mark_block* map) {
    // A '_' that ends the last block makes this read p[blocks * 64], so p[128] for two blocks.
    mark_blocks<mark_block_bytewise>(p, blocks, map);
}

void map_lines_reference(const char* p, std::size_t n, break_map* map) {
    map_blocks(p, n, map, line_break_bits_bytewise);
}

}  // namespace nqbench

#include "kernels.h"

#include "../common/dispatch.h"

namespace nqbench {

void map_lines(const char* p, std::size_t n, break_map* map, simd_level level) {
    entry_for(level).map_lines(p, n, map);
}

void map_marks(const char* p, std::size_t words, mark_word* map, simd_level level) {
    entry_for(level).map_marks(p, words, map);
}

}  // namespace nqbench

// The kernel levels that this processor runs, for tests that check each against the scalar
// reference.
#pragma once

#include <string>
#include <vector>

#include "common/levels.h"

inline std::vector<nqbench::simd_level> supported_levels() {
    using nqbench::simd_level;
    std::vector<simd_level> levels;
    for (simd_level level :
         {simd_level::scalar, simd_level::sse2, simd_level::avx2, simd_level::neon}) {
        if (nqbench::runs_level(level)) levels.push_back(level);
    }
    return levels;
}

inline std::string describe(nqbench::simd_level level) { return nqbench::level_name(level); }

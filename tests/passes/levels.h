// The kernel levels that this processor runs, for tests that check each against the scalar
// reference.
#pragma once

#include <string>
#include <vector>

#include "passes/kernels.h"

inline std::vector<nqbench::simd_level> supported_levels() {
    using nqbench::detect_simd;
    using nqbench::simd_level;
    std::vector<simd_level> levels = {simd_level::scalar};
    if (detect_simd() != simd_level::scalar) levels.push_back(simd_level::sse2);
    if (detect_simd() == simd_level::avx2) levels.push_back(simd_level::avx2);
    return levels;
}

inline std::string describe(nqbench::simd_level level) {
    using nqbench::simd_level;
    switch (level) {
    case simd_level::scalar: return "scalar";
    case simd_level::sse2: return "sse2";
    case simd_level::avx2: return "avx2";
    }
    return "?";
}

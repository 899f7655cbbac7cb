// The kernel levels that this processor runs, for tests that check each against the scalar
// reference.
#pragma once

#include <string>
#include <vector>

#include "passes/kernels.h"

inline std::vector<nqbench::simd_level> supported_levels() {
    using nqbench::simd_level;
    switch (nqbench::detect_simd()) {
    case simd_level::scalar: return {simd_level::scalar};
    case simd_level::sse2: return {simd_level::scalar, simd_level::sse2};
    case simd_level::avx2: return {simd_level::scalar, simd_level::sse2, simd_level::avx2};
    case simd_level::neon: return {simd_level::scalar, simd_level::neon};
    }
    return {simd_level::scalar};
}

inline std::string describe(nqbench::simd_level level) {
    using nqbench::simd_level;
    switch (level) {
    case simd_level::scalar: return "scalar";
    case simd_level::sse2: return "sse2";
    case simd_level::avx2: return "avx2";
    case simd_level::neon: return "neon";
    }
    return "?";
}

// The instruction sets that the library's kernels are built for, and which of them runs.
#pragma once

namespace nqbench {

// A set of kernels, one for each instruction set: the scalar one runs everywhere; SSE2 and AVX2
// on x86, NEON on ARM, where the processor has them.
enum class simd_level { scalar, sse2, avx2, neon };

// The level's name: "scalar", "SSE2", "AVX2" or "NEON".
const char* level_name(simd_level level);

// Whether this library holds the level's kernels and this processor runs them.
bool runs_level(simd_level level);

// The level that the passes run unless their caller picks one: the level that the build was
// fixed to (NQBENCH_FORCE_LEVEL) where this processor runs it, else the best one it runs.
simd_level running_level();

// Whether the build was fixed to a level (NQBENCH_FORCE_LEVEL), and, when it was, that level
// in *level, which this processor may not run.
bool fixed_level(simd_level* level);

// level_name(running_level()).
const char* running_level_name();

}  // namespace nqbench

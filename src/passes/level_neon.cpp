// The NEON level: the kernels and the term reader's scans over 16-byte blocks (level_blocks16.h).
// Every aarch64 processor runs it; on 32-bit ARM it runs where the processor has NEON (cpu.h),
// and this file says its own target, for every function in it, as level_avx2.cpp does, under
// g++; clang takes it from the -mfpu=neon that CMakeLists.txt gives this file alone.
#if defined(__aarch64__) || defined(__arm__)
#define NQBENCH_LEVEL_NS neon

// The system's headers before the target: what is built for NEON is this file's own. (32-bit
// ARM's arm_neon.h says the target for its own intrinsics under g++; clang's reads only in a
// file built for NEON, as CMakeLists.txt builds this one under clang.)
#if defined(__arm__) && defined(__clang__) && !defined(__ARM_NEON)
#error "clang builds the NEON level for 32-bit ARM with -mfpu=neon"
#endif
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#if defined(__arm__)
#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("fpu=neon")
#endif
#define NQBENCH_LEVEL_NEON
#endif

#include "../common/dispatch.h"
#include "level_blocks16.h"

namespace nqbench::inline neon {
namespace {

bool runs_neon(const cpu_answers& cpu) { return cpu.neon; }

}  // namespace
}  // namespace nqbench::inline neon

namespace nqbench {

// External, for the table of levels (dispatch.cpp).
extern const level_entry neon_entry =
    blocks16_entry<simd_level::neon, runs_neon, line_break_bits_neon, mark_block_neon>();

}  // namespace nqbench

#if defined(__arm__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#endif

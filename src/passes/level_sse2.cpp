// The SSE2 level: the kernels and the term reader's scans over 16-byte blocks (level_blocks16.h).
// Every x86-64 processor runs it; on 32-bit x86 it runs where the processor has SSE2 (cpu.h),
// and this file says its own target, for every function in it, as level_avx2.cpp does.
#if defined(__x86_64__) || defined(__i386__)
#define NQBENCH_LEVEL_NS sse2

// The system's headers before the target: what is built for SSE2 is this file's own.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
// g++ warns that the scans' lambdas, which return vectors, would pass them in another way
// than code without SSE2: every one of them is inlined into this file's functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define NQBENCH_LEVEL_SSE2
#endif

#include "../common/dispatch.h"
#include "level_blocks16.h"

namespace nqbench::inline sse2 {
namespace {

bool runs_sse2(const cpu_answers& cpu) { return cpu.sse2; }

}  // namespace
}  // namespace nqbench::inline sse2

namespace nqbench {

// External, for the table of levels (dispatch.cpp).
extern const level_entry sse2_entry =
    blocks16_entry<simd_level::sse2, runs_sse2, line_break_bits_sse2, mark_block_sse2>();

}  // namespace nqbench

#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#endif

#endif

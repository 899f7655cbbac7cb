// Which level's code the file being compiled holds: the namespace of its kernels, scans and walks,
// and the 16-byte SIMD code it may use.
#pragma once

// The kernels, the term reader's scans and the passes' walks (kernels.h, scan.h, scan_avx2.h,
// reader.h, fast_walk.h, full_lines.h, level_blocks16.h) are compiled in a namespace of the
// level whose file includes them: each level's file (level_*.cpp) names it, nqbench::avx2 say,
// before it includes anything, and every other file gets nqbench::baseline, built for the
// build's own target. Each header opens it as
//
//   namespace nqbench::inline NQBENCH_LEVEL_NS {
//   namespace {
//
// An inline namespace, so that the code in it is called as nqbench's own, unqualified, while
// every symbol it defines carries the level's name: no two levels' objects define one, and the
// linker can never take a function built for one level's instructions for another's
// (tests/install/level_objects.cmake checks that each level's shared symbols are its own). And
// an unnamed one inside it, as the code had before it had the level's name, which keeps its
// linkage internal: under a named namespace alone the compilers inline and clone by other
// rules (clang stopped inlining the fast walk's byte loop: 5% more instructions on a dump).
// The records that cross from one level to the rest, the break map and the tallies, stay in
// nqbench itself.
#if !defined(NQBENCH_LEVEL_NS)
#define NQBENCH_LEVEL_NS baseline
#endif

// On x86-64 and aarch64 every processor has SSE2 or NEON, and every file is built with it. A
// 32-bit x86 or ARM processor may lack it, so there only the level's own file (level_sse2.cpp,
// level_neon.cpp) says the target, for its own functions, and defines NQBENCH_LEVEL_SSE2 or
// NQBENCH_LEVEL_NEON before it includes the kernels' headers.
#if defined(__SSE2__) || defined(NQBENCH_LEVEL_SSE2)
#define NQBENCH_HAS_SSE2 1
#endif

#if defined(__aarch64__) || defined(NQBENCH_LEVEL_NEON)
#define NQBENCH_HAS_NEON 1
#endif

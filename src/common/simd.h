// Which 16-byte SIMD code the file being compiled holds. On x86-64 and aarch64 every processor
// has SSE2 or NEON, and every file is built with it. A 32-bit x86 or ARM processor may lack
// it, so there only the level's own file (level_sse2.cpp, level_neon.cpp) says the target, for
// its own functions, and defines NQBENCH_LEVEL_SSE2 or NQBENCH_LEVEL_NEON before it includes
// the kernels' headers.
#pragma once

#if defined(__SSE2__) || defined(NQBENCH_LEVEL_SSE2)
#define NQBENCH_HAS_SSE2 1
#endif

#if defined(__aarch64__) || defined(NQBENCH_LEVEL_NEON)
#define NQBENCH_HAS_NEON 1
#endif

// The fast pass's kernels 32 bytes a block, for processors with AVX2. Only the AVX2 level's file
// (level_avx2.cpp), built for those processors, includes this, and it gives everything internal
// linkage: no function built here for AVX2 can stand in, at link time, for one that other
// processors run.
#pragma once

#if !defined(NQBENCH_LEVEL_AVX2)
#error "only for the AVX2 level's file"
#endif

#include <immintrin.h>

#include <cstdint>

#include "kernels.h"

namespace nqbench {
namespace {

// The LF and zero bytes of 32 bytes, by one table look-up and one compare: each byte is compared
// with the table's entry for its low four bits, the LF at 0xA and the zero at 0x0, 0xFF (which no
// byte below 0x80 equals) elsewhere; bytes from 0x80 up look up zero, which they are not.
//
//   low four bits   0     1 ... 9     A      B ... F
//   entry           00    FF    FF    0A     FF    FF
inline __m256i line_breaks_avx2(__m256i v) {
    const __m256i table =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, -1, -1, -1, 0, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, -1, -1, -1);
    return _mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(table, v));
}

inline mark_word mark_word_avx2(const char* p) {
    mark_word m{0, 0, 0};
    for (int half = 0; half < 2; ++half) {
        const char* b = p + 32 * half;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
        __m256i brk = line_breaks_avx2(v);
        __m256i pair = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('_')),
                                        _mm256_cmpeq_epi8(after, _mm256_set1_epi8(':')));
        __m256i marker = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), pair);
        __m256i full_stop = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
        auto shift = static_cast<unsigned>(32 * half);
        m.breaks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(brk))} << shift;
        m.markers |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(marker))}
                     << shift;
        m.full_stops |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(full_stop))}
                        << shift;
    }
    return m;
}
NQBENCH_INLINE std::uint64_t bits_of(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

// The LF and zero bytes of the 64 bytes at p.
NQBENCH_INLINE std::uint64_t line_break_bits_avx2(const char* p) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return bits_of(line_breaks_avx2(lo)) | bits_of(line_breaks_avx2(hi)) << 32;
}

}  // namespace
}  // namespace nqbench

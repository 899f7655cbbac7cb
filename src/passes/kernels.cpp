#include "kernels.h"

#include "../common/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace nqbench {

namespace {

// Starts a break map at the word just past n bytes: its break, and its busy entry.
std::size_t start_break_map(std::size_t n, break_map* map) {
    std::size_t end = (n + 63) / 64;
    map->bits[end] = 1;
    map->busy[end] = static_cast<std::uint32_t>(end);
    return end;
}

// Records a word's bits, and returns its busy entry given the next word's, without a branch:
// whether a word holds a break is anyone's guess.
inline std::uint32_t record_word(break_map* map, std::size_t word, std::uint64_t bits,
                                 std::uint32_t busy) {
    map->bits[word] = bits;
    std::uint32_t held = bits != 0 ? ~std::uint32_t{0} : 0;
    busy = (static_cast<std::uint32_t>(word) & held) | (busy & ~held);
    map->busy[word] = busy;
    return busy;
}

}  // namespace

void map_lines_scalar(const char* p, std::size_t n, break_map* map) {
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < 64; ++i) {
            unsigned b = byte_at(p + word * 64 + i);
            bits |= std::uint64_t{b == '\n' || b == 0} << i;
        }
        busy = record_word(map, word, bits, busy);
    }
}

namespace {

template <mark_word (*mark)(const char*)>
inline void mark_words(const char* p, std::size_t words, mark_word* map) {
    for (std::size_t word = 0; word < words; ++word) map[word] = mark(p + word * 64);
}

#if defined(__x86_64__)
NQBENCH_AVX2 void mark_words_avx2(const char* p, std::size_t words, mark_word* map) {
    mark_words<mark_word_avx2>(p, words, map);
}
#endif

}  // namespace

void map_marks(const char* p, std::size_t words, mark_word* map, simd_level level) {
#if defined(__x86_64__)
    if (level == simd_level::avx2) return mark_words_avx2(p, words, map);
    if (level == simd_level::sse2) return mark_words<mark_word_sse2>(p, words, map);
#endif
#if defined(__aarch64__)
    if (level == simd_level::neon) return mark_words<mark_word_neon>(p, words, map);
#endif
    (void)level;
    mark_words<mark_word_scalar>(p, words, map);
}

#if defined(__x86_64__)

simd_level detect_simd() { return cpu_runs_avx2() ? simd_level::avx2 : simd_level::sse2; }

namespace {

inline std::uint64_t bits_of(__m128i mask) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
}

NQBENCH_AVX2 inline std::uint64_t bits_of(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

}  // namespace

void map_lines_sse2(const char* p, std::size_t n, break_map* map) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) {
        std::uint64_t bits = 0;
        for (int quarter = 0; quarter < 4; ++quarter) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + word * 64) + quarter);
            bits |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, zero)))
                    << (16 * quarter);
        }
        busy = record_word(map, word, bits, busy);
    }
}

NQBENCH_AVX2 void map_lines_avx2(const char* p, std::size_t n, break_map* map) {
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64 + 32));
        std::uint64_t bits = bits_of(line_breaks_avx2(lo)) | bits_of(line_breaks_avx2(hi)) << 32;
        busy = record_word(map, word, bits, busy);
    }
}

#elif defined(__aarch64__)

simd_level detect_simd() { return simd_level::neon; }

void map_lines_neon(const char* p, std::size_t n, break_map* map) {
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) {
        uint8x16_t brk[4];
        for (int quarter = 0; quarter < 4; ++quarter) {
            uint8x16_t v = load_bytes(p + word * 64 + 16 * quarter);
            brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
        }
        busy = record_word(map, word, bit_mask(brk[0], brk[1], brk[2], brk[3]), busy);
    }
}

#else

simd_level detect_simd() { return simd_level::scalar; }

#endif

}  // namespace nqbench

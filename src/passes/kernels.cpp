#include "kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

bool map_marks_scalar(const char* p, std::size_t words, mark_word* map) {
    for (std::size_t word = 0; word < words; ++word) {
        mark_word m{0, 0, 0};
        for (std::size_t i = 0; i < 64; ++i) {
            const char* b = p + word * 64 + i;
            std::uint64_t bit = std::uint64_t{1} << i;
            if (byte_at(b) == '\n') m.lines |= bit;
            if (byte_at(b) == '<' || (byte_at(b) == '_' && byte_at(b + 1) == ':')) m.markers |= bit;
            if (byte_at(b) == '.') m.stops |= bit;
        }
        map[word] = m;
    }
    return std::memchr(p, 0, words * 64) != nullptr;
}

#if defined(__x86_64__)

simd_level detect_simd() {
    return __builtin_cpu_supports("avx2") ? simd_level::avx2 : simd_level::sse2;
}

namespace {

inline std::uint64_t bits_of(__m128i mask) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
}

__attribute__((target("avx2"))) inline std::uint64_t bits_of(__m256i mask) {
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

bool map_marks_sse2(const char* p, std::size_t words, mark_word* map) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i dot = _mm_set1_epi8('.');
    // A zero byte is rare enough in text that only the least byte of all is kept.
    __m128i least = _mm_set1_epi8(-1);
    for (std::size_t word = 0; word < words; ++word, p += 64) {
        mark_word m{0, 0, 0};
        for (int quarter = 0; quarter < 4; ++quarter) {
            const char* b = p + 16 * quarter;
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
            __m128i pair =
                _mm_and_si128(_mm_cmpeq_epi8(v, underscore), _mm_cmpeq_epi8(after, colon));
            m.lines |= bits_of(_mm_cmpeq_epi8(v, lf)) << (16 * quarter);
            m.markers |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, lt), pair)) << (16 * quarter);
            m.stops |= bits_of(_mm_cmpeq_epi8(v, dot)) << (16 * quarter);
            least = _mm_min_epu8(least, v);
        }
        map[word] = m;
    }
    return bits_of(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
}

__attribute__((target("avx2"))) void map_lines_avx2(const char* p, std::size_t n, break_map* map) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    std::size_t word = start_break_map(n, map);
    std::uint32_t busy = map->busy[word];
    while (word-- > 0) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64 + 32));
        std::uint64_t bits =
            bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, zero))) |
            bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, zero))) << 32;
        busy = record_word(map, word, bits, busy);
    }
}

__attribute__((target("avx2"))) bool map_marks_avx2(const char* p, std::size_t words,
                                                    mark_word* map) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i underscore = _mm256_set1_epi8('_');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i dot = _mm256_set1_epi8('.');
    __m256i least = _mm256_set1_epi8(-1);
    for (std::size_t word = 0; word < words; ++word, p += 64) {
        mark_word m{0, 0, 0};
        for (int half = 0; half < 2; ++half) {
            const char* b = p + 32 * half;
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
            __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
            __m256i pair =
                _mm256_and_si256(_mm256_cmpeq_epi8(v, underscore), _mm256_cmpeq_epi8(after, colon));
            m.lines |= bits_of(_mm256_cmpeq_epi8(v, lf)) << (32 * half);
            m.markers |= bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, lt), pair)) << (32 * half);
            m.stops |= bits_of(_mm256_cmpeq_epi8(v, dot)) << (32 * half);
            least = _mm256_min_epu8(least, v);
        }
        map[word] = m;
    }
    return bits_of(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
}

#else

simd_level detect_simd() { return simd_level::scalar; }

#endif

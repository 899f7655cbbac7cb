#include "passes/kernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "passes/levels.h"

namespace {

// Random bytes over the ones the kernels look for, with slack after them.
std::vector<char> random_bytes(std::size_t n, unsigned seed) {
    const char alphabet[] = {'<', '_', ':', '.', '\n', '\0', '#', ' ', 'a', '\xff'};
    std::mt19937 rng(seed);
    std::vector<char> bytes(n + storage_slack + 64);
    for (char& b : bytes) b = alphabet[rng() % sizeof alphabet];
    return bytes;
}

bool same_bits(const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (((a[i / 64] ^ b[i / 64]) >> (i % 64)) & 1) return false;
    }
    return true;
}

}  // namespace

// Every level maps the same bits as the scalar reference, at every alignment and length.
TEST(Kernels, IndexesLikeTheScalarReference) {
    std::vector<char> bytes = random_bytes(3000, 1);
    auto want = std::make_unique<mark_index>();
    auto got = std::make_unique<mark_index>();
    std::vector<std::uint64_t> want_breaks(index_words), got_breaks(index_words);
    for (simd_level level : supported_levels()) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t n : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 2999u}) {
                SCOPED_TRACE(describe(level) + ", offset " + std::to_string(offset) + ", n " +
                             std::to_string(n));
                const char* p = bytes.data() + offset;
                index_breaks_scalar(p, n, want_breaks.data());
                index_breaks(p, n, got_breaks.data(), level);
                EXPECT_TRUE(same_bits(want_breaks.data(), got_breaks.data(), n));
                index_marks_scalar(p, n, want.get(), want_breaks.data());
                index_marks(p, n, got.get(), got_breaks.data(), level);
                EXPECT_TRUE(same_bits(want_breaks.data(), got_breaks.data(), n));
                EXPECT_TRUE(same_bits(want->markers, got->markers, n));
                EXPECT_TRUE(same_bits(want->stops, got->stops, n));
                for (std::size_t w = 0; w <= n / 64; ++w) {
                    EXPECT_EQ(want->markers_before[w], got->markers_before[w]) << w;
                    EXPECT_EQ(want->stops_before[w], got->stops_before[w]) << w;
                }
            }
        }
    }
}

// A chunk judged from the maps is the chunk that the byte loop sees, wherever it starts and
// however its window is cut.
TEST(Kernels, JudgesChunksFromTheIndexLikeTheByteLoop) {
    const std::size_t n = 9000;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<char> bytes = random_bytes(n, seed);
        bytes[100] = '_';  // a '_:' pair split by a window's end at 101
        bytes[101] = ':';
        auto breaks = std::make_unique<break_map>();
        auto index = std::make_unique<mark_index>();
        map_lines(bytes.data(), n, breaks.get(), index.get(), simd_level::scalar);
        for (std::size_t at = 0; at < n; ++at) {
            for (std::size_t cap : {1u, 2u, 63u, 64u, 65u, 101u, 4095u}) {
                std::size_t window = std::min({cap, n - at, chunk_limit});
                chunk_scan want = scan_chunk_scalar(bytes.data() + at, window);
                std::size_t brk = std::min(next_break(breaks.get(), at) - at, window);
                chunk_extent e = extent_at(bytes.data() + at, window, brk);
                mark_counts c = count_indexed_marks(bytes.data(), index.get(), at, window, e);
                ASSERT_EQ(e.size, want.extent.size) << at << " " << window;
                ASSERT_EQ(e.length, want.extent.length) << at << " " << window;
                ASSERT_EQ(c.markers, want.marks.markers) << at << " " << window;
                ASSERT_EQ(c.stops, want.marks.stops) << at << " " << window;
            }
        }
    }
}

// The reference itself, one line a case: where the chunk ends, where its text ends, its marks.
TEST(Kernels, ScalarChunkScan) {
    struct {
        std::string bytes;
        std::size_t window, size, length;
        unsigned markers, stops;
    } cases[] = {
        {"<a> <b> <c> .\nnext", 18, 14, 14, 3, 1},
        {"_:a _:b\n", 8, 8, 8, 2, 0},
        {"_a _\n:", 6, 5, 5, 0, 0},
        {std::string("<a>\0<b>.\n<c>", 12), 12, 9, 3, 1, 0},
        {std::string("<.\0\0", 4), 4, 4, 2, 1, 1},
        {"<<_:", 3, 3, 3, 2, 0},
        {"no break", 8, 8, 8, 0, 0},
        {"\n", 1, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        std::string padded = c.bytes + std::string(8, '\0');
        chunk_scan s = scan_chunk_scalar(padded.data(), c.window);
        EXPECT_EQ(s.extent.size, c.size) << c.bytes;
        EXPECT_EQ(s.extent.length, c.length) << c.bytes;
        EXPECT_EQ(s.marks.markers, c.markers) << c.bytes;
        EXPECT_EQ(s.marks.stops, c.stops) << c.bytes;
    }
}

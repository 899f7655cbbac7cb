#include "passes/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "passes/chunks.h"
#include "passes/levels.h"

using namespace nqbench;

namespace {

// Random bytes over the ones the kernels look for, with slack after them; and the ones that a
// word-at-a-time compare could take for them: 0x01 (which a borrow from a zero byte below it
// turns into a match), and each of them with its top bit set.
std::vector<char> random_bytes(std::size_t n, unsigned seed) {
    const char alphabet[] = {'<',    '_',    ':',    '.',    '\n',   '\0',   '#',    ' ',   'a',
                             '\xff', '\x01', '\x80', '\x8a', '\xbc', '\xdf', '\xba', '\xae'};
    std::mt19937 rng(seed);
    std::vector<char> bytes(n + storage_slack + 64);
    for (char& b : bytes) b = alphabet[rng() % sizeof alphabet];
    return bytes;
}

// The chunk that the passes cut at p from a scan's break, the input ending at the most (which is
// within the chunk limit here).
chunk_extent cut_from_scan(const char* p, std::size_t most, const chunk_scan& s) {
    long_line_record cuts{};
    return cut_chunk(p, most, s.brk, input_end{true, false}, &cuts, 1);
}

bool same_bits(const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (((a[i / 64] ^ b[i / 64]) >> (i % 64)) & 1) return false;
    }
    return true;
}

}  // namespace

// Every level maps the same bits as the bytewise reference, at every alignment and length.
TEST(Kernels, MapLikeTheBytewiseReference) {
    std::vector<char> bytes = random_bytes(3000, 1);
    auto want_breaks = std::make_unique<break_map>();
    auto got_breaks = std::make_unique<break_map>();
    std::vector<mark_block> want(index_blocks), got(index_blocks);
    for (simd_level level : supported_levels()) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t n : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 2999u}) {
                SCOPED_TRACE(describe(level) + ", offset " + std::to_string(offset) + ", n " +
                             std::to_string(n));
                const char* p = bytes.data() + offset;
                map_lines_reference(p, n, want_breaks.get());
                map_lines(p, n, got_breaks.get(), level);
                EXPECT_TRUE(same_bits(want_breaks->bits, got_breaks->bits, n));
                for (std::size_t w = 0; w <= (n + 63) / 64; ++w) {
                    EXPECT_EQ(got_breaks->busy[w], want_breaks->busy[w]) << w;
                }
                std::size_t blocks = n / 64;
                map_marks_reference(p, blocks, want.data());
                map_marks(p, blocks, got.data(), level);
                for (std::size_t w = 0; w < blocks; ++w) {
                    EXPECT_EQ(got[w].breaks, want[w].breaks) << w;
                    EXPECT_EQ(got[w].markers, want[w].markers) << w;
                    EXPECT_EQ(got[w].full_stops, want[w].full_stops) << w;
                }
            }
        }
    }
}

// The break within 64 bytes, found from two blocks' bits in the map without a branch, is the break
// that the map's own search finds, wherever the two blocks put it; none within them reads 64.
TEST(Kernels, BreakWithinABlockIsTheNextBreak) {
    auto map = std::make_unique<break_map>();
    for (std::size_t gap : {3u, 40u, 63u, 64u, 65u, 130u}) {
        std::string bytes(700 + storage_slack, 'a');
        for (std::size_t i = gap; i < 700; i += gap) bytes[i] = i % 2 == 0 ? '\n' : '\0';
        for (std::size_t n : {64u, 100u, 640u, 700u}) {
            std::string data = bytes;
            data[n] = '\0';  // the byte after the data, as refill_lines leaves it
            map_lines(data.data(), n, map.get(), running_level());
            for (std::size_t from = 0; from <= n; ++from) {
                std::size_t want = std::min<std::size_t>(next_break(map.get(), from) - from, 64);
                ASSERT_EQ(break_within_block(map.get(), from), want)
                    << "gap " << gap << ", n " << n << ", from " << from;
            }
        }
    }
}

// Each bit stands for its own byte, and a '_' pairs with the ':' after it, across blocks too.
TEST(Kernels, MapsMarksAtTheirBytes) {
    std::string bytes(64, 'x');
    bytes += std::string(64, 'x') + ":";
    bytes.replace(0, 6, "<a>_:.");
    bytes[20] = '\n';
    bytes[63] = '_';  // paired with the next block's first byte
    bytes[64] = ':';
    bytes[127] = '_';  // paired with the byte after the mapped blocks
    bytes[100] = '\0';
    for (simd_level level : supported_levels()) {
        mark_block map[2];
        map_marks(bytes.data(), 2, map, level);
        EXPECT_EQ(map[0].breaks, std::uint64_t{1} << 20) << describe(level);
        EXPECT_EQ(map[1].breaks, std::uint64_t{1} << 36) << describe(level);
        EXPECT_EQ(map[0].markers, 1 | 1 << 3 | std::uint64_t{1} << 63) << describe(level);
        EXPECT_EQ(map[0].full_stops, std::uint64_t{1} << 5) << describe(level);
        EXPECT_EQ(map[1].markers, std::uint64_t{1} << 63) << describe(level);
    }
}

// The reference itself, one line a case: where the chunk ends, where its text ends (as cut from
// its break), its marks.
TEST(Kernels, ScalarChunkScan) {
    struct {
        std::string bytes;
        std::size_t most, size, length;
        unsigned markers, full_stops;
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
        chunk_scan s = scan_chunk_bytewise(padded.data(), c.most);
        chunk_extent e = cut_from_scan(padded.data(), c.most, s);
        EXPECT_EQ(e.size, c.size) << c.bytes;
        EXPECT_EQ(e.length, c.length) << c.bytes;
        EXPECT_EQ(s.marks.markers, c.markers) << c.bytes;
        EXPECT_EQ(s.marks.full_stops, c.full_stops) << c.bytes;
    }
}

// The word-at-a-time chunk scan, which the scalar level's walk judges with, against the
// reference: the same chunk and the same verdict (more than two markers and a full stop); where
// the verdict is no, the same text and markers, and a full stop or none. Past a yes the marks are
// not counted on, so those counts may fall short of the reference's, and the break is an LF or a
// zero byte with no LF before it, or lies at the most or past it where no LF comes before: the
// cut finds the chunk's LF from any break, so only this says that the scan found it.
void expect_chunk_judged_as_reference(const char* p, std::size_t most, const std::string& label) {
    chunk_scan want = scan_chunk_bytewise(p, most);
    chunk_scan got = scan_chunk_swar(p, most);
    chunk_extent want_cut = cut_from_scan(p, most, want);
    chunk_extent got_cut = cut_from_scan(p, most, got);
    bool marked = want.marks.markers > 2 && want.marks.full_stops > 0;
    EXPECT_EQ(got_cut.size, want_cut.size) << label << " most " << most;
    EXPECT_EQ(got.marks.markers > 2 && got.marks.full_stops > 0, marked)
        << label << " most " << most;
    if (marked) {
        const std::size_t seen = std::min(got.brk, most);
        EXPECT_EQ(std::memchr(p, '\n', seen), nullptr) << label << " most " << most;
        if (got.brk < most) {
            EXPECT_TRUE(p[got.brk] == '\n' || p[got.brk] == 0) << label << " most " << most;
        }
        return;
    }
    EXPECT_EQ(got_cut.length, want_cut.length) << label << " most " << most;
    EXPECT_EQ(got.marks.markers, want.marks.markers) << label << " most " << most;
    EXPECT_EQ(got.marks.full_stops, std::min(want.marks.full_stops, 1u))
        << label << " most " << most;
}

// Each case cut at every most, and followed by ':' bytes, which a '_' at the most must not pair
// with.
TEST(Kernels, WordChunkScanJudgesShortChunksAsTheReference) {
    const std::string cases[] = {
        "<a> <b> <c> .\n<d> <e> <f> .\n",
        "_:a _:b _:c .\n",
        "<a> <b> \"c\" .\n",  // two markers, never enough
        "<a.b> <c> <d>\n",
        "<a>_:_:.\n",
        "_:_:_:_",   // the last '_' pairs with the ':' after the most, which is not the chunk's
        "<a><b>._",  // the same at the end of a step: two markers, not three
        std::string("<a> <b> <c>\0 .\n", 15),  // the text ends before its full stop
        std::string("<.<<\0<<\n<", 9),
        std::string("<.<\0", 4),
        "<<<.                                  no LF for a while\n",
        "....................<<_:\n",
        "<<.  <\r\n",
        "# <a> <b> <c> .\n",
        "\n",
    };
    for (const std::string& c : cases) {
        std::string padded = c + std::string(16, ':');
        for (std::size_t most = 1; most <= c.size(); ++most) {
            expect_chunk_judged_as_reference(padded.data(), most, c);
        }
    }
}

// Random lines of marks and bytes like them, from every alignment, with mosts that cut them
// anywhere.
TEST(Kernels, WordChunkScanJudgesRandomChunksAsTheReference) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::vector<char> bytes = random_bytes(600, seed);
        std::mt19937 rng(seed);
        // Breaks one byte in 40 or so, so that chunks run past a block or several.
        for (char& b : bytes) {
            if ((b == '\n' || b == '\0') && rng() % 8 != 0) b = 'a';
        }
        for (std::size_t start = 0; start < 16; ++start) {
            for (std::size_t most = 1; most + start <= 600; most += 1 + rng() % 23) {
                expect_chunk_judged_as_reference(bytes.data() + start, most,
                                                 "seed " + std::to_string(seed));
            }
        }
    }
}

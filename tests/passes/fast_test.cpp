#include <gtest/gtest.h>

#include <string>

#include "passes/passes.h"
#include "support.h"

using namespace nqbench;

namespace {

std::string summary(long counted, long scanned) {
    return "快速统计: " + std::to_string(counted) + " 行 (扫描 " + std::to_string(scanned) +
           " 行)\n";
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct fast_case {
    const char* name;
    // A std::string, so that a case can hold a zero byte: the one with a given length of 14 keeps
    // the bytes after its zero.
    std::string bytes;
    long counted;
    long scanned;
};

}  // namespace

TEST(FastPass, JudgesEachChunkByItsMarkersAndStops) {
    const fast_case cases[] = {
        {"three IRIs and a stop", "<s> <p> <o> .\n", 1, 1},
        {"no stop", "<s> <p> <o>\n", 0, 1},
        {"a stop inside an IRI", "<http://a.example/s> <p> <o>\n", 1, 1},
        {"two blank nodes and an IRI", "_:a <p> _:b .\n", 1, 1},
        {"_ without :", "_a <p> <o> .\n", 0, 1},
        // The '_' ends a 4095-byte chunk: the ':' after it belongs to the next chunk.
        {"_: split across chunks", "<<." + std::string(4091, 'x') + "_:\n", 0, 2},
        {"bare markers", "<<<.", 1, 1},
        {"plain literal object, no graph", "<s> <p> \"o\" .\n", 0, 1},
        {"comment, empty and blank lines", "# <a> <b> <c> .\n\n \t \r\n", 0, 3},
        {"comment after blanks", "  #<a><b><c>.\n", 0, 1},
        {"0x0B first byte", "\x0b<s> <p> <o> .\n", 1, 1},
        {"zero byte ends the text", std::string("<s> <p>\0<o> .\n", 14), 0, 1},
        {"no final LF", "<s> <p> <o> .\n<s> <p> <o> .", 2, 2},
        {"no lines", "", 0, 0},
        // 4095 bytes of markers, then a chunk of stops: neither chunk passes alone.
        {"line split into chunks", std::string(4095, '<') + std::string(10, '.') + "\n", 0, 2},
        {"both chunks pass", "<<<." + std::string(4091, 'x') + "<<<.\n", 2, 2},
        // Four stops that fill a nibble of a block's mask: lines a byte longer than a multiple of
        // four, so that one of any four has its stops at a nibble's start wherever the input
        // starts in memory. The comments after them keep the four from the input's end, which
        // is judged a byte at a time.
        {"four stops in a nibble", times("<a> <b> <c> ....\n", 4) + times("# a comment\n", 10), 4,
         14},
    };
    for (const fast_case& c : cases) {
        pass_run run = run_pass(parse_file_fast, write_temp_file(c.bytes));
        EXPECT_EQ(run.result, c.counted) << c.name;
        EXPECT_EQ(run.out, summary(c.counted, c.scanned)) << c.name;
    }
}

TEST(FastPass, ReturnsMinusOneWithoutSummaryWhenTheFileCannotOpen) {
    testing::internal::CaptureStderr();
    pass_run run = run_pass(parse_file_fast, "/nonexistent/file.nq");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), error_line("fopen", ENOENT));
    EXPECT_EQ(run.result, -1);
    // An empty file gives 0 and a summary, so -1 with no output marks a failed open.
    EXPECT_EQ(run.out, "");
}

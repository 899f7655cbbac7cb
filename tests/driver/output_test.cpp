// The result block, written directly: counts that need all 64 bits print whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/output.h"

namespace {

// Returns what write_result writes, read back from a temporary file that is removed when it is
// closed, so no test has to name or delete one.
std::string result_block(double elapsed_ms, std::int64_t count) {
    std::FILE* f = std::tmpfile();
    nqbench::write_result(f, elapsed_ms, count);
    // A stream must be repositioned between writing and reading; this also starts the read at the
    // first byte.
    std::rewind(f);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

}  // namespace

// At 1000 ms the rate equals the count, so one case checks both rows around 2^31 and 2^32, where a
// 32-bit value would wrap: 4294967297 would print as 1.
TEST(Output, CountsPastThirtyTwoBits) {
    struct count_case {
        double elapsed_ms;
        std::int64_t count;
        std::string rows;  // after the time row
    };
    // 6442450944 in 2000 ms gives 3221225472 a second, and 1e12 ms over 4294967296 gives 232.8306
    // ms each. INT64_MAX has a rate one above its count because a double rounds it to 2^63. With a
    // time of zero, or a count of zero or -1, the rate rows are left out, so nothing is divided by
    // zero.
    const count_case cases[] = {
        {1000.0, 2147483647, "  三元组数: 2147483647\n  每秒处理: 2147483647\n  每个耗时: 0.0000 ms\n"},
        {1000.0, 2147483648, "  三元组数: 2147483648\n  每秒处理: 2147483648\n  每个耗时: 0.0000 ms\n"},
        {1000.0, 4294967295, "  三元组数: 4294967295\n  每秒处理: 4294967295\n  每个耗时: 0.0000 ms\n"},
        {1000.0, 4294967296, "  三元组数: 4294967296\n  每秒处理: 4294967296\n  每个耗时: 0.0000 ms\n"},
        {1000.0, 4294967297, "  三元组数: 4294967297\n  每秒处理: 4294967297\n  每个耗时: 0.0000 ms\n"},
        {2000.0, 6442450944, "  三元组数: 6442450944\n  每秒处理: 3221225472\n  每个耗时: 0.0000 ms\n"},
        {1e12, 4294967296, "  三元组数: 4294967296\n  每秒处理: 4\n  每个耗时: 232.8306 ms\n"},
        {1000.0, INT64_MAX, "  三元组数: 9223372036854775807\n  每秒处理: 9223372036854775808\n"
                            "  每个耗时: 0.0000 ms\n"},
        {0.0, 4294967297, "  三元组数: 4294967297\n"},
        {1000.0, -1, "  三元组数: -1\n"},
        {1000.0, 0, "  三元组数: 0\n"},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.count);
        char time[64];
        std::snprintf(time, sizeof time, "  解析时间: %.2f ms\n", c.elapsed_ms);
        EXPECT_EQ(result_block(c.elapsed_ms, c.count), "\n结果:\n" + std::string(time) + c.rows);
    }
}

TEST(Output, TheUsageNamesTheProgramAsInvoked) {
    std::FILE* f = std::tmpfile();
    // The program name holds directories, which must come out whole, not cut to the last part.
    nqbench::write_usage(f, "build/release/nqbench");
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    EXPECT_EQ(text,
              "Usage: build/release/nqbench <nquads-file> [fast|full]\n"
              "  fast: 快速计数（默认）\n"
              "  full: 完整解析\n");
}

// The notes on where the counts come from, written directly: which of them show, the failures
// that are all or some of them the rest of long lines, one of them, and counts past 32 bits.
TEST(Output, TheCountNotesTellTheRestOfLongLinesFromFailedLines) {
    struct notes_case {
        const char* name;
        // Filled by position: long lines, the chunks they make, the first long line's number,
        // failures, those failures that are later chunks, and the first failed line's number, 0
        // when no line failed.
        nqbench::count_origins origins;
        std::string notes;
    };
    const std::string long_note =
        "注意: 有 2 行超过 4095 字节 (含换行符), 共分成 7 段读取, 每段单独计数; 第一处在第 5 行\n";
    // Two long lines in 7 chunks leave 7 - 2 = 5 later chunks, the most that can fail as such; 8
    // failures then leave 3 lines that failed themselves.
    const notes_case cases[] = {
        {"nothing to say", {0, 0, 0, 0, 0, 0}, ""},
        {"long lines, no failures", {2, 7, 5, 0, 0, 0}, long_note},
        {"a failed line, no long lines",
         {0, 0, 0, 3, 0, 9},
         "注意: 第一个解析失败的行是第 9 行\n"},
        {"long lines whose rest succeeds, and a failed line",
         {2, 7, 5, 1, 0, 6},
         long_note + "注意: 第一个解析失败的行是第 6 行\n"},
        {"every failure the rest of a long line",
         {2, 7, 5, 5, 5, 0},
         long_note +
             "注意: 这 5 个失败都是长行按 4095 字节分段后的后续段, 文件中没有解析失败的语句\n"},
        {"the one failure the rest of a long line",
         {1, 2, 5, 1, 1, 0},
         "注意: 有 1 行超过 4095 字节 (含换行符), 共分成 2 段读取, 每段单独计数; 第一处在第 5 行\n"
         "注意: 这 1 个失败是长行按 4095 字节分段后的后续段, 文件中没有解析失败的语句\n"},
        {"some failures the rest of long lines",
         {2, 7, 5, 8, 5, 3},
         long_note +
             "注意: 8 个失败中有 5 个是长行按 4095 字节分段后的后续段, 另外 3 个是解析失败的行\n"
             "注意: 第一个解析失败的行是第 3 行\n"},
        {"past 32 bits",
         {4294967296, 8589934593, 4294967297, 4294967298, 4294967297, 4294967299},
         "注意: 有 4294967296 行超过 4095 字节 (含换行符), 共分成 8589934593 段读取, 每段单独计数; "
         "第一处在第 4294967297 行\n"
         "注意: 4294967298 个失败中有 4294967297 个是长行按 4095 字节分段后的后续段, 另外 1 "
         "个是解析失败的行\n"
         "注意: 第一个解析失败的行是第 4294967299 行\n"},
    };
    for (const notes_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* f = std::tmpfile();
        nqbench::write_count_notes(f, c.origins);
        std::rewind(f);
        std::string text;
        for (int ch; (ch = std::fgetc(f)) != EOF;) text += static_cast<char>(ch);
        std::fclose(f);
        // The whole text is compared, so a note too many fails as surely as a missing one.
        EXPECT_EQ(text, c.notes);
    }
}

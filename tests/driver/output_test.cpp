// The result block, written directly: counts that need all 64 bits print whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/output.h"

namespace {

// Both tests run a writer against a temporary file, read the bytes back and compare the whole
// text, so a missing, extra or reordered row fails too. The rewind is needed because writing
// leaves the position at the end, and a stream must be repositioned between writing and reading.
std::string result_block(double elapsed_ms, std::int64_t count) {
    std::FILE* f = std::tmpfile();
    nqbench::write_result(f, elapsed_ms, count);
    std::rewind(f);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value, including the high bytes of
    // the UTF-8 labels.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

}  // namespace

TEST(Output, CountsPastThirtyTwoBits) {
    struct count_case {
        double elapsed_ms;
        std::int64_t count;
        std::string rows;  // after the time row
    };
    // The counts straddle the signed and unsigned 32-bit limits. 6442450944 in 2000 ms gives
    // 3221225472 a second, so the rate passes 2^31 as well. 1e12 ms is 1e9 seconds, giving 4 a
    // second and 232.8306 ms each. INT64_MAX has no exact double, so its expected rate is 2^63,
    // one higher. With a time of zero, or a count of zero or below, both rate rows are absent.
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
    // The directories in the path must survive into the usage line.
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

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/report.h"
#include "support.h"

namespace {

struct run_case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    std::string mode;
    std::string summary;  // the pass's line, or empty when it wrote none
    long count;
    std::string err;
};

}  // namespace

TEST(Driver, WritesUsageWithoutAPath) {
    run_result r = run_nqbench({"./some/nqbench-copy"});
    EXPECT_EQ(r.out,
              "Usage: ./some/nqbench-copy <nquads-file> [fast|full]\n"
              "  fast: 快速计数（默认）\n"
              "  full: 完整解析\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

TEST(Driver, RunsThePassTheModeWordNames) {
    const std::string sample = NQBENCH_SAMPLE;
    const std::string empty = write_temp_file("");
    const std::string fast_sample = "快速统计: 39 行 (扫描 42 行)";
    const std::string full_sample = "完整解析: 40 成功, 0 失败";
    const run_case cases[] = {
        {"default mode", {sample}, "快速计数", fast_sample, 39, ""},
        {"fast", {sample, "fast"}, "快速计数", fast_sample, 39, ""},
        {"FULL is not full", {sample, "FULL"}, "快速计数", fast_sample, 39, ""},
        {"any other word", {sample, "parse"}, "快速计数", fast_sample, 39, ""},
        {"full and further words", {sample, "full", "fast", "x"}, "完整解析", full_sample, 40, ""},
        {"missing file",
         {"/nonexistent/x.nq"},
         "快速计数",
         "",
         -1,
         "fopen: No such file or directory\n"},
        {"missing file, full",
         {"/nonexistent/x.nq", "full"},
         "完整解析",
         "",
         -1,
         "fopen: No such file or directory\n"},
        {"empty file", {empty}, "快速计数", "快速统计: 0 行 (扫描 0 行)", 0, ""},
        {"empty file, full", {empty, "full"}, "完整解析", "完整解析: 0 成功, 0 失败", 0, ""},
        {"directory",
         {temp_dir()},
         "快速计数",
         "快速统计: 0 行 (扫描 0 行)",
         0,
         "read: Is a directory\n"},
        {"directory, full",
         {temp_dir(), "full"},
         "完整解析",
         "完整解析: 0 成功, 0 失败",
         0,
         "read: Is a directory\n"},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"nqbench"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        run_result r = run_nqbench(argv);
        expect_report(r.out, c.args[0], c.mode, c.summary, c.count);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
    }
}

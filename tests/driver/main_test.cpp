#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Whether text is digits, then exactly `decimals` digits after a point when decimals > 0.
bool is_number(const std::string& text, std::size_t decimals) {
    std::size_t point = decimals > 0 ? text.size() - decimals - 1 : text.size();
    if (text.size() <= decimals + (decimals > 0) || point == 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// Matches "prefix<number>suffix" and returns the number's text, or nullopt.
std::optional<std::string> value_in(const std::string& line, const std::string& prefix,
                                    const std::string& suffix, std::size_t decimals) {
    if (line.size() < prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    if (!is_number(value, decimals)) return std::nullopt;
    return value;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
        lines.push_back(text.substr(at, lf - at));
    }
    EXPECT_EQ(at, text.size()) << "output does not end with a line feed";
    return lines;
}

// Every line exact but the time and the rates. The rate rows stand exactly when the time and
// the count are both above zero.
void expect_report(const std::string& out, const std::string& path, const std::string& mode,
                   const std::string& summary, long count) {
    std::vector<std::string> want = {"文件: " + path, "模式: " + mode};
    if (!summary.empty()) want.push_back(summary);
    want.insert(want.end(), {"", "结果:"});
    std::vector<std::string> got = lines_of(out);
    ASSERT_GE(got.size(), want.size() + 2) << out;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(want.size())),
              want);

    auto time = value_in(got[want.size()], "  解析时间: ", " ms", 2);
    ASSERT_TRUE(time) << got[want.size()];
    EXPECT_EQ(got[want.size() + 1], "  三元组数: " + std::to_string(count));
    bool rates = std::stod(*time) > 0 && count > 0;
    ASSERT_EQ(got.size(), want.size() + (rates ? 4 : 2)) << out;
    if (rates) {
        EXPECT_TRUE(value_in(got[want.size() + 2], "  每秒处理: ", "", 0)) << out;
        EXPECT_TRUE(value_in(got[want.size() + 3], "  每个耗时: ", " ms", 4)) << out;
    }
}

struct run_case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    std::string mode;
    std::string summary;            // the pass's line, or empty when it wrote none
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
        {"missing file", {"/nonexistent/x.nq"}, "快速计数", "", -1,
         "fopen: No such file or directory\n"},
        {"missing file, full", {"/nonexistent/x.nq", "full"}, "完整解析", "", -1,
         "fopen: No such file or directory\n"},
        {"empty file", {empty}, "快速计数", "快速统计: 0 行 (扫描 0 行)", 0, ""},
        {"empty file, full", {empty, "full"}, "完整解析", "完整解析: 0 成功, 0 失败", 0, ""},
        {"directory", {temp_dir()}, "快速计数", "快速统计: 0 行 (扫描 0 行)", 0,
         "read: Is a directory\n"},
        {"directory, full", {temp_dir(), "full"}, "完整解析", "完整解析: 0 成功, 0 失败", 0,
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

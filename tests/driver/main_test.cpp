#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/report.h"
#include "support.h"

namespace {

// Rows are brace-initialised by position, so a new or moved field means changing every row of the
// table.
struct run_case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    std::string mode;
    std::string summary;  // the pass's line, or empty when it wrote none
    // -1 goes with a file that could not be opened; an input that opened but gave no lines has 0.
    long count;
    std::string err;
};

// Runs the binary on the case's arguments: the report, standard error and exit status 0.
void expect_run(const run_case& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {"nqbench"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    run_result r = run_nqbench(argv);
    expect_report(r.out, c.args[0], c.mode, c.summary, c.count);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
}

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
        {"FULL is not full",
         {sample, "FULL"},
         "快速计数",
         fast_sample,
         39,
         "注意: 模式 \"FULL\" 既不是 fast 也不是 full, 运行的是快速计数\n"},
        {"a word that starts with full",
         {sample, "fully"},
         "快速计数",
         fast_sample,
         39,
         "注意: 模式 \"fully\" 既不是 fast 也不是 full, 运行的是快速计数\n"},
        {"a word that full starts with",
         {sample, "ful"},
         "快速计数",
         fast_sample,
         39,
         "注意: 模式 \"ful\" 既不是 fast 也不是 full, 运行的是快速计数\n"},
        {"any other word",
         {sample, "--full"},
         "快速计数",
         fast_sample,
         39,
         "注意: 模式 \"--full\" 既不是 fast 也不是 full, 运行的是快速计数\n"},
        {"full and further words", {sample, "full", "fast", "x"}, "完整解析", full_sample, 40, ""},
        {"missing file", {"/nonexistent/x.nq"}, "快速计数", "", -1, error_line("fopen", ENOENT)},
        {"missing file, full",
         {"/nonexistent/x.nq", "full"},
         "完整解析",
         "",
         -1,
         error_line("fopen", ENOENT)},
        {"an option for a path",
         {"--full"},
         "快速计数",
         "",
         -1,
         error_line("fopen", ENOENT) +
             "Usage: nqbench <nquads-file> [fast|full]\n"
             "  标准输入请写作 /dev/stdin, 例如: ... | nqbench /dev/stdin\n"},
        {"- for standard input",
         {"-", "full"},
         "完整解析",
         "",
         -1,
         error_line("fopen", ENOENT) +
             "Usage: nqbench <nquads-file> [fast|full]\n"
             "  标准输入请写作 /dev/stdin, 例如: ... | nqbench /dev/stdin\n"},
        {"empty file", {empty}, "快速计数", "快速统计: 0 行 (扫描 0 行)", 0, ""},
        {"empty file, full", {empty, "full"}, "完整解析", "完整解析: 0 成功, 0 失败", 0, ""},
        {"directory",
         {temp_dir()},
         "快速计数",
         "快速统计: 0 行 (扫描 0 行)",
         0,
         error_line("read", EISDIR)},
        {"directory, full",
         {temp_dir(), "full"},
         "完整解析",
         "完整解析: 0 成功, 0 失败",
         0,
         error_line("read", EISDIR)},
    };
    for (const run_case& c : cases) expect_run(c);
}

// The time is the processor time between the pass's start and end, to the microsecond: 3
// statements in 20 ticks of clock(), and the same across a second's end where clock() ticks
// only 128 times a second and the time is read from clock_gettime instead; and across 2^31
// microseconds of processor time (36 minutes), where a clock_t of 32 bits wraps.
TEST(Driver, TimesThePassToTheMicrosecond) {
#if !defined(__linux__)
    GTEST_SKIP() << "the clock is set through LD_PRELOAD on Linux";
#endif
    const std::string path = write_temp_file("<a> <b> <c> .\n<a> <b> <c> .\n<a> <b> <c> .\n");
    const std::string header =
        "文件: " + path + "\n模式: 快速计数\n快速统计: 3 行 (扫描 3 行)\n\n结果:\n";
    for (const char* clock : {"1999990 2000010", "2147483638 2147483658"}) {
        for (const char* binary : {NQBENCH_BINARY, NQBENCH_BINARY_TICKS_128}) {
            SCOPED_TRACE(std::string(binary) + ", clock " + clock);
            run_setup setup;
            // No comma in a setting: qemu-user's -E would split the setting there.
            setup.env = {"LD_PRELOAD=" NQBENCH_FAIL_IO, "ASAN_OPTIONS=verify_asan_link_order=0",
                         std::string("NQBENCH_CLOCK=") + clock};
            run_result r = run_program(binary, {"nqbench", path}, setup);
            EXPECT_EQ(r.out, header +
                                 "  解析时间: 0.02 ms\n"
                                 "  三元组数: 3\n"
                                 "  每秒处理: 150000\n"
                                 "  每个耗时: 0.0067 ms\n");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// The notes answer why a valid file reports failures: each chunk after a long line's cut at
// 4095 bytes is counted as a line, and fails where it holds no statement of its own. One line of
// 33,393 bytes makes 9 chunks, its first a statement and the 8 others failures; with a line that
// fails of itself, the notes tell the two apart and name that line.
TEST(Driver, TheNotesSayWhichFailuresAreTheRestOfLongLines) {
    const std::string statements = "<a> <b> <c> .\n<a> <b> <c> .\n";
    auto line_of = [](std::size_t bytes) {  // a statement of `bytes` bytes with its LF
        return "<s> <p> \"" + std::string(bytes - 13, 'x') + "\" .\n";
    };
    const std::string long_line = line_of(33393);
    ASSERT_EQ(long_line.size(), 33393u);
    const std::string one_long = write_temp_file(statements + long_line + statements);
    const std::string also_failing =
        write_temp_file(statements + long_line + "word\n" + line_of(5000) + statements);
    const std::string one_cut = write_temp_file(statements + line_of(5000));
    const run_case cases[] = {
        {"one line of 33,393 bytes",
         {one_long, "full"},
         "完整解析",
         "完整解析: 5 成功, 8 失败",
         5,
         "注意: 有 1 行超过 4095 字节 (含换行符), 共分成 9 段读取, 每段单独计数; 第一处在第 3 行\n"
         "注意: 这 8 个失败都是长行按 4095 字节分段后的后续段, 文件中没有解析失败的语句\n"},
        {"one line of 33,393 bytes, fast",
         {one_long},
         "快速计数",
         "快速统计: 4 行 (扫描 13 行)",
         4,
         "注意: 有 1 行超过 4095 字节 (含换行符), 共分成 9 段读取, 每段单独计数; 第一处在第 3 行\n"},
        {"long lines and a line that fails",
         {also_failing, "full"},
         "完整解析",
         "完整解析: 6 成功, 10 失败",
         6,
         "注意: 有 2 行超过 4095 字节 (含换行符), 共分成 11 段读取, 每段单独计数; 第一处在第 3 行\n"
         "注意: 10 个失败中有 9 个是长行按 4095 字节分段后的后续段, 另外 1 个是解析失败的行\n"
         "注意: 第一个解析失败的行是第 4 行\n"},
        {"one cut",
         {one_cut, "full"},
         "完整解析",
         "完整解析: 3 成功, 1 失败",
         3,
         "注意: 有 1 行超过 4095 字节 (含换行符), 共分成 2 段读取, 每段单独计数; 第一处在第 3 行\n"
         "注意: 这 1 个失败是长行按 4095 字节分段后的后续段, 文件中没有解析失败的语句\n"},
    };
    for (const run_case& c : cases) expect_run(c);
}

namespace {

// The cells of a markdown table row, trimmed.
std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    for (std::size_t at = row.find('|') + 1, end; (end = row.find('|', at)) != std::string::npos;
         at = end + 1) {
        std::string cell = row.substr(at, end - at);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
    }
    return cells;
}

bool installed(const char* program) {
    run_setup setup;
    setup.on_build_machine = true;
    return run_program("/bin/sh", {"sh", "-c", std::string("command -v ") + program}, setup)
               .status == 0;
}

}  // namespace

// The README's table of lines that validating parsers read otherwise: each row's line, its
// "ex:" written out, is what the table says to the full pass, and to rapper and serdi where
// they are installed ("statement": one, with no error; "error": an error; "no statement, no
// error": none, and no error).
TEST(Driver, TheReadmeTableOfLinesReadOtherwiseHolds) {
    const std::string readme = read_file(NQBENCH_SOURCE_DIR "/README.md");
    std::size_t at = readme.find("\n| line | full pass | `rapper` | `serdi` |\n");
    ASSERT_NE(at, std::string::npos);
    at = readme.find('\n', readme.find('\n', at + 1) + 1) + 1;  // past the header's rule
    const bool rapper = installed("rapper"), serdi = installed("serdi");
    run_setup peers;
    peers.on_build_machine = true;
    int rows = 0;
    for (std::size_t end; (end = readme.find('\n', at)) != std::string::npos && readme[at] == '|';
         at = end + 1) {
        std::vector<std::string> cells = cells_of(readme.substr(at, end - at));
        ASSERT_EQ(cells.size(), 4u) << readme.substr(at, end - at);
        std::string line = cells[0].substr(1, cells[0].find('`', 1) - 1);
        for (std::size_t ex; (ex = line.find("<ex:")) != std::string::npos;) {
            line.replace(ex, 4, "<http://ex.org/");
        }
        SCOPED_TRACE(line);
        ++rows;
        const std::string path = write_temp_file(line + "\n");
        run_result r = run_nqbench({"nqbench", path, "full"});
        bool statement = cells[1].rfind("statement", 0) == 0;
        ASSERT_TRUE(statement || cells[1].rfind("failure", 0) == 0) << cells[1];
        EXPECT_NE(
            r.out.find(statement ? "完整解析: 1 成功, 0 失败\n" : "完整解析: 0 成功, 1 失败\n"),
            std::string::npos)
            << r.out;
        struct peer {
            bool there;
            std::string cell;
            std::vector<std::string> argv;
        };
        const peer runs[] = {
            {rapper, cells[2], {"rapper", "-c", "-i", "nquads", path}},
            {serdi, cells[3], {"serdi", "-i", "nquads", "-o", "nquads", path}},
        };
        for (const peer& p : runs) {
            if (!p.there) continue;
            SCOPED_TRACE(p.argv[0] + ": " + p.cell);
            run_result got = run_program(("/usr/bin/env"),
                                         [&] {
                                             std::vector<std::string> argv = {"env"};
                                             argv.insert(argv.end(), p.argv.begin(), p.argv.end());
                                             return argv;
                                         }(),
                                         peers);
            bool error = got.status != 0 || got.err.find("rror") != std::string::npos;
            std::string count =
                p.argv[0] == "rapper"
                    ? (got.err.find("Parsing returned 1 triple\n") != std::string::npos  ? "1"
                       : got.err.find("Parsing returned 0 triples") != std::string::npos ? "0"
                                                                                         : "?")
                    : std::to_string(std::count(got.out.begin(), got.out.end(), '\n'));
            if (p.cell.rfind("statement", 0) == 0) {
                EXPECT_FALSE(error) << got.err;
                EXPECT_EQ(count, "1") << got.out << got.err;
            } else if (p.cell == "error") {
                EXPECT_TRUE(error) << got.err;
            } else {
                ASSERT_EQ(p.cell, "no statement, no error");
                EXPECT_FALSE(error) << got.err;
                EXPECT_EQ(count, "0") << got.out << got.err;
            }
        }
    }
    EXPECT_GE(rows, 7);
}

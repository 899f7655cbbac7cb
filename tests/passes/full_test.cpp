#include <gtest/gtest.h>

#include <string>

#include "passes/passes.h"
#include "support.h"

using namespace nqbench;

namespace {

std::string summary(long succeeded, long failed) {
    return "完整解析: " + std::to_string(succeeded) + " 成功, " + std::to_string(failed) +
           " 失败\n";
}

struct full_case {
    const char* name;
    std::string bytes;
    long succeeded;
    long failed;
};

}  // namespace

TEST(FullPass, CountsLinesThatYieldAStatement) {
    const std::string long_literal = "<s> <p> \"" + std::string(5000, 'x') + "\" .\n";
    // A statement of n bytes before its LF: 9 before the literal's text, 3 after it.
    auto statement_before_lf = [](std::size_t n) {
        return "<s> <p> \"" + std::string(n - 12, 'x') + "\" .\n";
    };
    const std::string s = "<s> <p> <o> .\n", t = "<s> <p>\n";
    auto repeat = [](const std::string& line, int n) {
        std::string lines;
        for (int i = 0; i < n; ++i) lines += line;
        return lines;
    };
    auto label_line = [](std::size_t n) { return "<s> _:" + std::string(n - 6, 'b') + "\n"; };
    const std::string after_label = "<abc><d> <e> .\n";
    const full_case cases[] = {
        {"statement, comment, empty line, bare word", "<s> <p> <o> .\n# c\n\nword\n", 1, 1},
        {"the same with CR LF", "<s> <p> <o> .\r\n# c\r\n\r\nword\r\n", 1, 1},
        {"no final full stop", "<s> <p> <o>\n", 1, 0},
        {"no final LF", "<s> <p> <o> .", 1, 0},
        {"blank line of CRs and tabs", "\r\r\t\r\n", 0, 0},
        {"0x0B before the subject", "\x0b<s> <p> <o> .\n", 0, 1},
        {"comment after blanks", "  # <s> <p> <o> .\n", 0, 0},
        {"zero byte cuts the object off", std::string("<s> <p> \0<o> .\n", 15), 0, 1},
        // 4095 bytes with the three terms, then the rest of the literal and its stop.
        {"line over 4095 bytes", long_literal, 1, 1},
        {"line of 4094 bytes: one chunk with its LF", statement_before_lf(4094), 1, 0},
        // The chunk holds the whole statement; its LF is a chunk of its own, a blank line.
        {"line of exactly 4095 bytes", statement_before_lf(4095), 1, 0},
        {"line of 4096 bytes: the chunk ends before the full stop", statement_before_lf(4096), 1,
         1},
        {"no lines", "", 0, 0},
        // Runs of short lines, which the walk takes two at a time after the first pair: a line
        // that lacks a term in either place of a pair, followed at once by a statement that its
        // terms must not run into.
        {"two-term lines in a run", repeat(s, 2) + t + repeat(s, 2) + t + repeat(s, 2), 6, 2},
        // A two-term line whose label runs to its LF, 63, 64 and 65 bytes long, each followed
        // by a statement with a '<' where a scan from the label that missed the LF would end.
        {"labels to the LF at the window's length",
         repeat(s, 2) + label_line(63) + after_label + repeat(s, 2) + label_line(64) + after_label +
             repeat(s, 2) + label_line(65) + after_label + repeat(s, 2),
         11, 3},
    };
    for (const full_case& c : cases) {
        pass_run run = run_pass(parse_file_full, write_temp_file(c.bytes));
        EXPECT_EQ(run.result, c.succeeded) << c.name;
        EXPECT_EQ(run.out, summary(c.succeeded, c.failed)) << c.name;
    }
}

TEST(FullPass, ReturnsMinusOneWithoutSummaryWhenTheFileCannotOpen) {
    testing::internal::CaptureStderr();
    pass_run run = run_pass(parse_file_full, "/nonexistent/file.nq");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), error_line("fopen", ENOENT));
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, "");
}

TEST(FullPass, ReportsAReadErrorAndTheCountsSoFar) {
    testing::internal::CaptureStderr();
    pass_run run = run_pass(parse_file_full, temp_dir());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), error_line("read", EISDIR));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, summary(0, 0));
}

// Where the counts come from: the lines read as several chunks, the first of them and their
// chunks, the failures that continue such a line, and the first line that yields no statement
// otherwise, at every level this processor runs, against one fgets call a chunk. Each fixture
// puts them where a different step of a walk meets them.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "passes/levels.h"
#include "passes/passes.h"
#include "reference.h"
#include "support.h"

using namespace nqbench;

namespace {

const std::string statement = "<http://ex.org/s> <http://ex.org/p> \"o\" .\n";

// A statement of n bytes with its LF, all in one literal.
std::string statement_line(std::size_t n) {
    return "<s> <p> \"" + std::string(n - 13, 'x') + "\" .\n";
}

// A line of n bytes with its LF whose every chunk is a statement of its own.
std::string statements_line(std::size_t n) {
    std::string chunk = "<a> <b> <c> .";
    chunk += std::string(4095 - chunk.size(), ' ');  // a chunk's most
    std::string line;
    while (line.size() < n - 1) line += chunk;
    line.resize(n - 1);
    return line + "\n";
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Short lines, as the full pass reads them in runs, the `bad` one at `at`.
std::string short_run(int lines, int at, const std::string& bad) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += i == at ? bad : "<a> <b> <c> .\n";
    return out;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct origins_case {
    const char* name;
    std::string bytes;
    std::int64_t long_lines;  // what the reference must find, so that the fixture shows it
    std::int64_t first_long_line;
    std::int64_t long_line_chunks;
    std::int64_t continuations_failed;
    std::int64_t first_failed_line;
};

}  // namespace

TEST(Origins, MatchTheReferenceAtEveryLevel) {
    const std::string refill = times(statement, 200000 / static_cast<int>(statement.size()));
    const std::string blank_long = std::string(9000, ' ') + "\n";
    // The chunks that continue a long line fail where they hold no statement of their own,
    // are blank or comments where they start so, and yield one where they start with one.
    const origins_case cases[] = {
        {"no long lines, no failures", times(statement, 100), 0, 0, 0, 0, 0},
        {"the first line long", statement_line(10000) + times(statement, 3), 1, 1, 3, 2, 0},
        {"long lines at several places",
         times(statement, 5) + statement_line(4095) + statement_line(4096) + statement +
             statement_line(8190) + statement_line(8191) + statements_line(12000),
         4, 7, 10, 2, 0},
        {"a line of 4095 bytes and its LF: two chunks", statement + statement_line(4096), 1, 2, 2,
         0, 0},
        {"long lines after a refill, one across the storage's end",
         refill + statements_line(20000) + refill + statement_line(5000), 2,
         static_cast<std::int64_t>(refill.size() / statement.size()) + 1, 7, 1, 0},
        {"a failure after long lines",
         blank_long + statements_line(9000) + "# c\n\n" + times(statement, 3) + "word\n" +
             statement,
         2, 1, 6, 0, 8},
        {"a long line whose first chunk fails too",
         statement + "word " + std::string(5000, 'x') + "\n" + statement, 1, 2, 2, 1, 2},
        {"a long line's rest that starts a comment",
         statement + statement_line(4095).substr(0, 4094) + " # rest\n" + statement_line(5000) +
             "x\n",
         2, 2, 4, 1, 4},
        {"a failure inside a run of short lines, first of a pair",
         "# c\n\n" + statements_line(9000) + short_run(3000, 1200, "<a> <b> word .\n"), 1, 3, 3, 0,
         1204},
        {"a failure inside a run of short lines, second of a pair",
         statements_line(9000) + short_run(3000, 1201, "<a> .\n"), 1, 1, 3, 0, 1203},
        // Blank lines and comments at both places of a pair in the runs, which end there (two
        // lines apart: one of them is the first of a pair, whichever the other is), passed over
        // in a step before the one that meets the failure: a long line parts them.
        {"a failure of a delimited short line, after blanks and comments",
         short_run(52, 50, "\n") + short_run(48, 0, "\n") + short_run(52, 50, "# x\n") +
             short_run(48, 0, "  # x\n") + statements_line(5000) +
             short_run(3000, 2001, "<a> \"\n"),
         1, 201, 2, 0, 2203},
        {"a blank line just before the first failure", times(statement, 10) + "\nword .\n", 0, 0, 0,
         0, 12},
        {"CR LF", with_crlf(blank_long + statements_line(9000) + times(statement, 3) + "word\n"), 2,
         1, 6, 0, 6},
        {"CR LF across a chunk's end",
         statement + "<a> <b> <c> ." + std::string(4081, ' ') + "\r\n" + statement, 1, 2, 2, 0, 0},
        {"a zero byte in a short line",
         times(statement, 40) + std::string("<a> <b> \0<c> .\n", 15) + times(statement, 40), 0, 0,
         0, 0, 41},
        {"a zero byte in a long line, then a failure",
         times(statement, 3) + std::string("<a> <b> <c> .\0", 14) + std::string(8000, 'z') + "\n" +
             statement + "bare\n",
         1, 4, 2, 1, 6},
        {"a zero byte before a failure in the same storage",
         times(statement, 70) + std::string("#\0\n", 3) + short_run(500, 300, "oops\n"), 0, 0, 0, 0,
         372},
        {"a last line of 10000 bytes without its LF",
         statement + statements_line(10001).substr(0, 10000), 1, 2, 3, 0, 0},
        {"a last line of 4095 bytes without its LF: one chunk",
         statement + statement_line(4096).substr(0, 4095), 0, 0, 0, 0, 0},
        {"a last line of 4096 bytes without its LF: two chunks",
         statement + statement_line(4097).substr(0, 4096), 1, 2, 2, 1, 0},
        // The input ends where the second chunk fills the limit: the cut after it, which no
        // chunk follows, is taken back, and the line is still one of two chunks.
        {"a last line of 8190 bytes without its LF: two whole chunks",
         statement + statements_line(8191).substr(0, 8190), 1, 2, 2, 0, 0},
        {"a long blank line last", statement + blank_long, 1, 2, 3, 0, 0},
    };
    for (const origins_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_temp_file(c.bytes);
        reference_origins want = reference_of(path, reference_origins_of);
        EXPECT_EQ(want.long_lines, c.long_lines);
        EXPECT_EQ(want.first_long_line, c.first_long_line);
        EXPECT_EQ(want.long_line_chunks, c.long_line_chunks);
        EXPECT_EQ(want.continuations_failed, c.continuations_failed);
        EXPECT_EQ(want.first_failed_line, c.first_failed_line);
        for (simd_level level : supported_levels()) {
            SCOPED_TRACE(describe(level));
            fast_tally f = tally_file_fast(path.c_str(), level);
            EXPECT_EQ(f.long_lines.count, want.long_lines);
            EXPECT_EQ(f.long_lines.first, want.first_long_line);
            EXPECT_EQ(f.long_lines.count + f.long_lines.cuts, want.long_line_chunks);
            full_tally t = tally_file_full(path.c_str(), level);
            EXPECT_EQ(t.long_lines.count, want.long_lines);
            EXPECT_EQ(t.long_lines.first, want.first_long_line);
            EXPECT_EQ(t.long_lines.count + t.long_lines.cuts, want.long_line_chunks);
            EXPECT_EQ(t.failed, want.failed);
            EXPECT_EQ(t.continuations_failed, want.continuations_failed);
            EXPECT_EQ(t.first_failed_line, want.first_failed_line);
        }
    }
}

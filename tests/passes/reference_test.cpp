// Both passes on a few MiB of generated dump, many refills and long lines included, against
// the same passes computed one fgets call and one byte loop a chunk.
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "generate.h"
#include "passes/kernels.h"
#include "passes/levels.h"
#include "passes/passes.h"
#include "support.h"

using namespace nqbench;

namespace {

void expect_reference_counts(const std::string& path, std::int64_t at_least) {
    reference_counts fast = reference_of(path, reference_fast);
    reference_counts full = reference_of(path, reference_full);
    reference_origins origins = reference_of(path, reference_origins_of);
    ASSERT_GT(std::max(fast.first, full.first), at_least);  // the input holds statements

    pass_run run = run_pass(parse_file_fast, path);
    EXPECT_EQ(run.result, fast.first);
    EXPECT_EQ(run.out, "快速统计: " + std::to_string(fast.first) + " 行 (扫描 " +
                           std::to_string(fast.second) + " 行)\n");
    run = run_pass(parse_file_full, path);
    EXPECT_EQ(run.result, full.first);
    EXPECT_EQ(run.out, "完整解析: " + std::to_string(full.first) + " 成功, " +
                           std::to_string(full.second) + " 失败\n");
    // And at every level this processor runs, the SSE2 walks on an AVX2 processor too.
    for (simd_level level : supported_levels()) {
        SCOPED_TRACE(describe(level));
        fast_tally f = tally_file_fast(path.c_str(), level);
        EXPECT_EQ(describe(f.level), describe(level));
        EXPECT_EQ(f.counted, fast.first);
        EXPECT_EQ(f.scanned, fast.second);
        full_tally t = tally_file_full(path.c_str(), level);
        EXPECT_EQ(describe(t.level), describe(level));
        EXPECT_EQ(t.succeeded, full.first);
        EXPECT_EQ(t.failed, full.second);
        EXPECT_EQ(f.long_lines.count, origins.long_lines);
        EXPECT_EQ(f.long_lines.first, origins.first_long_line);
        EXPECT_EQ(t.long_lines.count, origins.long_lines);
        EXPECT_EQ(t.long_lines.first, origins.first_long_line);
        EXPECT_EQ(f.long_lines.count + f.long_lines.cuts, origins.long_line_chunks);
        EXPECT_EQ(t.long_lines.count + t.long_lines.cuts, origins.long_line_chunks);
        EXPECT_EQ(t.continuations_failed, origins.continuations_failed);
        EXPECT_EQ(t.first_failed_line, origins.first_failed_line);
    }
}

// Lines of a few of the bytes that the fast count looks for, so that the counts hover where
// the judgment turns, many of them near a multiple of the chunk limit, with "_:" pairs where
// the limit falls.
std::string hostile_text(std::size_t size, unsigned seed) {
    const char marks[] = "<<<<_:...#\t\r ";
    const std::size_t lengths[] = {0, 1, 2, 63, 64, 65, 200, 4093, 4094, 4095, 4096, 8190, 8191};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        std::size_t n = rng() % 3 == 0 ? lengths[rng() % std::size(lengths)] : rng() % 300;
        std::string line(n, 'a');
        for (auto k = rng() % 10; k > 0 && n > 0; --k) {
            line[rng() % n] = marks[rng() % (sizeof marks - 1)];
        }
        for (std::size_t cut = chunk_limit - 1; cut + 1 < n; cut += chunk_limit) {
            line[cut] = '_';
            line[cut + 1] = ':';
        }
        text += line + "\n";
    }
    text.pop_back();  // no final LF
    return text;
}

}  // namespace

TEST(Passes, MatchTheReferenceOnAGeneratedDump) {
    std::string dump;
    nqgen::rng r{12345};
    nqgen::append_lines(&dump, std::size_t{3} << 20, &r);
    expect_reference_counts(write_temp_file(dump), 10000);
}

// Every shape of input the benchmarks measure, short lines read from the bits of their window
// among them.
TEST(Passes, MatchTheReferenceOnEveryShape) {
    for (nqgen::shape shape : {nqgen::shape::zeros, nqgen::shape::crlf, nqgen::shape::long_lines,
                               nqgen::shape::short_lines}) {
        std::string text;
        nqgen::rng r{99};
        nqgen::append_lines(&text, std::size_t{1} << 20, &r, shape);
        if (shape == nqgen::shape::zeros) nqgen::put_zeros(&text, 0);
        SCOPED_TRACE(static_cast<int>(shape));
        expect_reference_counts(write_temp_file(text), 50);
    }
}

// Short lines of every kind of term, each under 64 bytes, some that fail and some blank, in
// random order, so that two short lines meet in every combination; among them lines of 63, 64
// and more bytes, the longest that a window holds and the shortest that end a run, some whose
// last term runs to the LF.
TEST(Passes, MatchTheReferenceOnShortLinesOfEveryKind) {
    const std::string lines[] = {
        "<a> <b> <c> .",
        "_:x <b> \"o\"@en <g> .",
        "<a> <b> \"1\"^^<http://ex.org/int> _:g .",
        "<a> <b> \"say \\\"hi\\\"\" .",
        "<a> <b> \"\"\"long \" one\"\"\"@en <g> .",
        "<a> <b> \"\"@fr<g> .",
        "\t<a>\t<b>\t<c>\t.",
        "<a> <b> .",
        "<a> <b>",
        "<a> <b> <c>",
        "<abc><d> <e> .",
        "<a> <b> word .",
        "# a comment",
        "   ",
        "",
        "<a> <b> <c",
        "<a> <b> \"open",
        "_:a.b <p> <o> .",
        "<a> <b> _:",
        "<a><b><c><d>.",
        "<a> <b> <c> .\r",
        "\v<a> <b> <c> .",
        "! <a> <b> <c> .",
        "<http://example.org/subject/0123456789> <http://ex.org/p> \"v\" .",
        "<http://example.org/subject/01234567890> <http://ex.org/p> \"v\" .",
        "<http://example.org/subject/0123456789> <http://example.org/p> <http://ex.org/o> .",
        "<s> _:" + std::string(57, 'b'),
        "<s> _:" + std::string(58, 'b'),
        "<s> _:" + std::string(59, 'b'),
        "<s> <p> \"" + std::string(54, 'o'),
        "<s> <p> \"" + std::string(55, 'o'),
    };
    std::mt19937 rng(21);
    std::string text;
    while (text.size() < (std::size_t{1} << 20))
        text += lines[rng() % std::size(lines)] + "\n";
    expect_reference_counts(write_temp_file(text), 1000);
}

// Over several refills; then with a zero byte, whose chunk the walks cut on their slow path, to
// resume after it.
TEST(Passes, MatchTheReferenceOnHostileText) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::string text = hostile_text(std::size_t{1} << 20, seed);
        SCOPED_TRACE(seed);
        expect_reference_counts(write_temp_file(text), 100);
        text[text.size() / 3] = '\0';
        expect_reference_counts(write_temp_file(text), 100);
    }
}

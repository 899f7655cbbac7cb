// The generator's command line: sizes with suffixes, and a refusal, never an empty file, for
// anything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

// Runs the generator and checks its exit status, standard output and standard error, which
// run_program returns in a run_result. The tests pass only the words after the program's name, and
// generate puts argv[0] in front of them. They cover accepted sizes and seeds, refusals with
// status 2 and no output, the first line of the error text, and the lines of the zeros, crlf, long
// and short shapes. No state is shared between them.
run_result generate(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"nqbench-generate"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(NQBENCH_GENERATE, argv);
}

}  // namespace

TEST(Generator, WritesWholeLinesUpToTheSizeAskedFor) {
    struct size_case {
        const char* size;
        std::size_t bytes;
    };
    for (const size_case& c :
         {size_case{"300000", 300000}, size_case{"300K", 300 << 10}, size_case{"2m", 2 << 20}}) {
        run_result r = generate({c.size, "7"});
        EXPECT_EQ(r.status, 0) << c.size;
        EXPECT_EQ(r.err, "") << c.size;
        EXPECT_LE(r.out.size(), c.bytes) << c.size;
        EXPECT_GT(r.out.size(), c.bytes - 5000) << c.size;  // less at most a long line
        // back() on an empty string is undefined, so an empty output must end the test here.
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n') << c.size;
    }
    // 300K is 300 * 1024 = 307200, so with one seed both spellings must give the same bytes;
    // another seed must change them.
    EXPECT_EQ(generate({"300K", "7"}).out, generate({"307200", "7"}).out);
    EXPECT_NE(generate({"300K", "7"}).out, generate({"300K", "8"}).out);
}

TEST(Generator, RefusesWhatItCannotWrite) {
    // The two longest numbers overflow at different points: 99999999999999999999 is above 2^64
    // (about 1.8e19) as written, while 20000000000 fits in 64 bits and passes it only when G
    // multiplies it by 2^30, to about 2.1e19.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"1T"},
        {"10x"},
        {"-1"},
        {"K"},
        {""},
        {"100K", "seven"},
        {"100K", "7", "more"},
        {"99999999999999999999"},
        {"20000000000G"},
        {"5"},
        {"0"},
    };
    for (const auto& args : refused) {
        run_result r = generate(args);
        std::string what = testing::PrintToString(args);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_NE(r.err.find("usage: nqbench-generate [--shape=SHAPE] BYTES [SEED]"),
                  std::string::npos)
            << what;
    }
    run_result help = generate({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: nqbench-generate [--shape=SHAPE] BYTES [SEED]"),
              std::string::npos);
    EXPECT_NE(help.out.find("k or K (KiB)"), std::string::npos);
}

// The first line of a refusal says what is wrong.
TEST(Generator, SaysWhatIsWrong) {
    struct refusal {
        std::vector<std::string> args;
        std::string first_line;
    };
    const refusal cases[] = {
        {{"1.5M"},
         "nqbench-generate: the size \"1.5M\" is not a whole number of bytes, with at most one "
         "of the suffixes k, K, m, M, g, G, below 16 EiB"},
        {{"100K", "x7"}, "nqbench-generate: the seed \"x7\" is not a whole number below 2^64"},
        {{"100K", "7", "more"}, "nqbench-generate: too many words: more"},
        {{}, "nqbench-generate: the size is missing"},
        {{"--shape=tall", "100K"}, "nqbench-generate: no shape is called \"tall\""},
        {{"5"}, "nqbench-generate: 5 bytes hold no whole line; ask for more"},
    };
    for (const refusal& c : cases) {
        run_result r = generate(c.args);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
        EXPECT_EQ(r.status, 2);
    }
}

// Each shape is what its name says, line by line.
TEST(Generator, WritesEachShape) {
    // Each line keeps its LF, and text after the last LF is dropped. The lines are copies, so they
    // outlive the temporary result that the calls below pass in.
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
            lines.push_back(text.substr(at, lf + 1 - at));
        }
        return lines;
    };
    const std::string dump = generate({"300K"}).out;
    const std::string zeros = generate({"--shape=zeros", "300K"}).out;
    ASSERT_EQ(zeros.size(), dump.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < dump.size(); ++i) {
        if (zeros[i] == dump[i]) continue;
        ++differ;
        EXPECT_EQ(zeros[i], '\0');
        EXPECT_EQ(i % 65536, 0u) << i;  // the dump has no LF at those offsets
    }
    EXPECT_EQ(differ, 5u);  // at 0, 64, 128, 192 and 256 KiB

    for (const std::string& line : lines_of(generate({"--shape=crlf", "300K"}).out)) {
        // A lone LF has size 1, and size() - 2 would then wrap to a huge offset, on which substr
        // throws.
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    }
    std::vector<std::string> longs = lines_of(generate({"--shape=long", "300K"}).out);
    EXPECT_GT(longs.size(), 10u);
    for (const std::string& line : longs) {
        EXPECT_GE(line.size(), 5000u);
        EXPECT_LE(line.size(), 20300u);
    }
    std::vector<std::string> shorts = lines_of(generate({"--shape=short", "300K"}).out);
    // At 60 bytes a line at most, 307200 bytes take at least 5120 lines. The count also keeps the
    // loop below from passing on no lines.
    EXPECT_GT(shorts.size(), 5000u);
    for (const std::string& line : shorts) {
        EXPECT_LE(line.size(), 60u);
        EXPECT_EQ(line.substr(0, 16), "<http://ex.org/s");
    }
}

// The generator's command line: sizes with suffixes, and a refusal, never an empty file, for
// anything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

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
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n') << c.size;
    }
    EXPECT_EQ(generate({"300K", "7"}).out, generate({"307200", "7"}).out);
    EXPECT_NE(generate({"300K", "7"}).out, generate({"300K", "8"}).out);
}

TEST(Generator, RefusesWhatItCannotWrite) {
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
        EXPECT_NE(r.err, "") << what;
    }
    run_result help = generate({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: nqbench-generate BYTES [SEED]"), std::string::npos);
}

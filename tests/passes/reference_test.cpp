// Both passes on a few MiB of generated dump, many refills and long lines included, against
// the same passes computed one fgets call and one byte loop a chunk.
#include <gtest/gtest.h>

#include <string>

#include "generate.h"
#include "passes/passes.h"
#include "reference.h"
#include "support.h"

TEST(Passes, MatchTheReferenceOnAGeneratedDump) {
    std::string dump;
    nqgen::rng r{12345};
    nqgen::append_lines(&dump, std::size_t{3} << 20, &r);
    std::string path = write_temp_file(dump);

    std::FILE* f = std::fopen(path.c_str(), "r");
    reference_counts fast = reference_fast(f);
    std::rewind(f);
    reference_counts full = reference_full(f);
    std::fclose(f);
    ASSERT_GT(fast.first, 10000);

    pass_run run = run_pass(parse_file_fast, path);
    EXPECT_EQ(run.result, fast.first);
    EXPECT_EQ(run.out, "快速统计: " + std::to_string(fast.first) + " 行 (扫描 " +
                           std::to_string(fast.second) + " 行)\n");
    run = run_pass(parse_file_full, path);
    EXPECT_EQ(run.result, full.first);
    EXPECT_EQ(run.out, "完整解析: " + std::to_string(full.first) + " 成功, " +
                           std::to_string(full.second) + " 失败\n");
}

// A file that is cut short or grows while it is read: reading goes on with what is there when
// each block is read, and ends cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "passes/line_source.h"
#include "support.h"

using namespace nqbench;

namespace {

std::string lines(std::size_t bytes, char tag) {
    std::string s;
    while (s.size() < bytes) s += std::string("<s> <p> \"") + tag + "\" .\n";
    return s;
}

}  // namespace

TEST(ChangingFile, TruncatedAndGrownWhileRead) {
    const std::string first = lines(1 << 20, 'a');
    std::string path = write_temp_file(first);
    std::vector<char> storage(line_storage_size + storage_slack);
    auto breaks = std::make_unique<break_map>();
    line_source src;
    ASSERT_EQ(open_lines(&src, path.c_str(), storage.data(), storage.size(), breaks.get()), 0);

    // One chunk read: the first block is in. Cut the file to 300000 bytes.
    line_chunk chunk{nullptr, 0, 0};
    long_line_record cuts{};
    std::int64_t chunks = 0;
    ASSERT_EQ(read_chunk(&src, &chunk, &cuts, ++chunks), 1);
    std::size_t total = chunk.length;
    ASSERT_EQ(truncate(path.c_str(), 300000), 0);
    while (total < 250000 && read_chunk(&src, &chunk, &cuts, ++chunks) != 0) total += chunk.length;

    // Then it grows again with other lines: they are read too, up to the new end.
    const std::string more = lines(50000, 'b');
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    close(fd);
    std::size_t grown = 0;
    while (read_chunk(&src, &chunk, &cuts, ++chunks) != 0) {
        total += chunk.length;
        grown += std::string(chunk.text, chunk.length).find("\"b\"") != std::string::npos;
    }
    close_lines(&src);
    EXPECT_EQ(src.error, 0);
    EXPECT_EQ(total, 300000 + more.size());
    EXPECT_GT(grown, 0u);
}

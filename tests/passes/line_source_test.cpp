#include "passes/line_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "passes/levels.h"
#include "reference.h"
#include "support.h"

using namespace nqbench;

namespace {

// Zeroed storage of `size` bytes whose end is an unmapped page, so that a read past it faults.
struct guarded_storage {
    // The whole mapping with its guard page, kept for munmap; storage points inside it.
    char* mapping;
    std::size_t mapped;
    char* storage;
    explicit guarded_storage(std::size_t size) {
        auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds size up to whole pages, then adds one as the guard: with 4096-byte pages, 5000
        // bytes take 8192, and 12288 are mapped.
        std::size_t pages = (size + page - 1) / page * page;
        mapped = pages + page;
        mapping = static_cast<char*>(
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(mapping, MAP_FAILED);
        EXPECT_EQ(mprotect(mapping + pages, page, PROT_NONE), 0);
        // Pushed up against the guard page, so the first byte past size already faults. The start
        // is therefore not page-aligned in general: 3192 bytes into the mapping for a size of
        // 5000.
        storage = mapping + pages - size;
    }
    ~guarded_storage() { munmap(mapping, mapped); }
    // A copy would unmap the same pages a second time.
    guarded_storage(const guarded_storage&) = delete;
    guarded_storage& operator=(const guarded_storage&) = delete;
};

// The chunks as read_chunk hands them out, over a break map, or with none, as the scalar level's
// full pass reads; and the long lines that its cuts recorded, in *cuts where given.
std::vector<std::string> chunks_by_source(const std::string& path, std::size_t storage_size,
                                          simd_level level, bool mapped = true,
                                          long_line_record* cuts = nullptr) {
    guarded_storage guarded(storage_size);
    char* storage = guarded.storage;
    auto breaks = std::make_unique<break_map>();
    break_map* map = mapped ? breaks.get() : nullptr;
    std::vector<std::string> texts;
    line_source src;
    if (open_lines(&src, path.c_str(), storage, storage_size, map) != 0) {
        return texts;
    }
    src.level = level;
    line_chunk chunk{nullptr, 0, 0};
    long_line_record record{};
    while (read_chunk(&src, &chunk, &record, static_cast<std::int64_t>(texts.size()) + 1) != 0) {
        EXPECT_EQ(chunk.text[chunk.length], 0);
        EXPECT_EQ(std::strlen(chunk.text), chunk.length);
        texts.emplace_back(chunk.text, chunk.length);
    }
    close_lines(&src);
    finish_long_lines(&record, static_cast<std::int64_t>(texts.size()));
    if (cuts != nullptr) *cuts = record;
    return texts;
}

// The record's long lines against fgets's: how many, the first one's line and their chunks.
void expect_long_lines_as_reference(const long_line_record& r, const reference_origins& want) {
    EXPECT_EQ(r.count, want.long_lines);
    EXPECT_EQ(r.first, want.first_long_line);
    EXPECT_EQ(r.count + r.cuts, want.long_line_chunks);
}

// Feeds bytes through a pipe in uneven pieces, so that reads come back short.
std::vector<std::string> chunks_through_pipe(const std::string& bytes, std::size_t storage_size,
                                             simd_level level) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Writing needs its own thread: a pipe holds a limited amount, so a large input would block
    // before any reading began. The fixed seed makes the piece sizes the same on each run.
    std::thread writer([&bytes, fd = fds[1]] {
        std::mt19937 rng(7);
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + rng() % 9000);
            ssize_t wrote = write(fd, bytes.data() + at, piece);
            if (wrote <= 0) break;
            at += static_cast<std::size_t>(wrote);
        }
        // Without this close the reader would never see the end of the input.
        close(fd);
    });
    auto texts = chunks_by_source("/dev/fd/" + std::to_string(fds[0]), storage_size, level);
    writer.join();
    // Closed only after the join, because writing to a pipe with no reader left raises SIGPIPE.
    close(fds[0]);
    return texts;
}

// FreeBSD's /dev/fd holds only 0, 1 and 2 unless fdescfs is mounted on it: there a pipe has
// no path to be opened by.
bool pipes_have_paths() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    bool found = access(("/dev/fd/" + std::to_string(fds[0])).c_str(), F_OK) == 0;
    close(fds[0]);
    close(fds[1]);
    return found;
}

// Returns length + 1 bytes, as the LF comes on top.
std::string line_of(std::size_t length, char fill = 'a') {
    return std::string(length, fill) + "\n";
}

std::vector<std::string> hostile_inputs() {
    std::vector<std::string> inputs = {
        "",
        "\n",
        "\n\n\r\r\n\r",
        "no final line feed",
        "a\nb",
        std::string("a\0b\nc\n", 6),
        std::string("\0\n\0", 3),
        std::string("\0", 1),
        std::string(5000, '\0') + "\nafter\n",
    };
    // Sizes at and around one, two and three times 4095, where a line just fits its chunks or
    // spills into another.
    for (std::size_t n : {4094u, 4095u, 4096u, 8190u, 8191u, 8192u, 12285u}) {
        inputs.push_back(line_of(n - 1));                            // n bytes with its LF
        inputs.push_back(std::string(n, 'b'));                       // n bytes, no final LF
        inputs.push_back(line_of(n - 1) + line_of(3) + line_of(n));  // neighbours
        std::string nul = line_of(n);
        // For n = 4095 the zero is byte 2047: the text stops midway through the line, and "next"
        // shows whether reading resumes at the right place.
        nul[n / 2] = '\0';
        inputs.push_back(nul + "next\n");
    }
    // Random lines over a small alphabet that is rich in the bytes that matter.
    std::mt19937 rng(42);
    const char alphabet[] = {'a', '<', '\n', '\r', '\0', ' ', '.', '\xe4'};
    for (int round = 0; round < 12; ++round) {
        std::string s;
        // Six small inputs, then six of at least 200000 bytes, which need many refills of the
        // smaller storages.
        std::size_t target = round < 6 ? 1 + rng() % 3000 : 200000 + rng() % 300000;
        while (s.size() < target) {
            // About one line in four may reach 9999 bytes and so span several chunks; the rest
            // stay under 200.
            std::size_t len = rng() % 4 == 0 ? rng() % 10000 : rng() % 200;
            for (std::size_t i = 0; i < len; ++i) {
                s += rng() % 8 == 0 ? alphabet[rng() % sizeof alphabet] : 'x';
            }
            s += '\n';
        }
        // Odd rounds end without a final LF. The target is at least 1, so there is always a byte
        // to remove.
        if (round % 2 == 1) s.pop_back();
        inputs.push_back(s);
    }
    return inputs;
}

}  // namespace

TEST(LineSource, GivesTheChunksOfFgetsFromAFileAndAPipe) {
    const std::size_t smallest = chunk_limit + storage_slack + 1;
    const std::size_t sizes[] = {smallest, smallest + 1000, 20000,
                                 line_storage_size + storage_slack};
    const bool through_pipe = pipes_have_paths();
    for (const std::string& bytes : hostile_inputs()) {
        std::string path = write_temp_file(bytes);
        auto expected = reference_chunks(path.c_str());
        const reference_origins origins = reference_of(path, reference_origins_of);
        long_line_record cuts{};
        for (std::size_t size : sizes) {
            SCOPED_TRACE("input of " + std::to_string(bytes.size()) + " bytes, storage " +
                         std::to_string(size) + ", no map");
            EXPECT_EQ(chunks_by_source(path, size, simd_level::scalar, false, &cuts), expected);
            expect_long_lines_as_reference(cuts, origins);
        }
        for (simd_level level : supported_levels()) {
            for (std::size_t size : sizes) {
                SCOPED_TRACE("input of " + std::to_string(bytes.size()) + " bytes, storage " +
                             std::to_string(size) + ", level " + describe(level));
                EXPECT_EQ(chunks_by_source(path, size, level, true, &cuts), expected);
                expect_long_lines_as_reference(cuts, origins);
                if (!through_pipe) continue;
                EXPECT_EQ(chunks_through_pipe(bytes, size, level), expected) << "through a pipe";
            }
        }
    }
}

// Failures come back as errno values; nothing is written.
TEST(LineSource, ReturnsTheErrorsOfOpenAndRead) {
    char storage[chunk_limit + storage_slack + 1] = {};
    break_map breaks;
    line_source src;
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_lines(&src, "/nonexistent/file.nq", storage, sizeof storage, &breaks), ENOENT);

    ASSERT_EQ(open_lines(&src, temp_dir().c_str(), storage, sizeof storage, &breaks), 0);
    line_chunk chunk{nullptr, 0, 0};
    long_line_record cuts{};
    EXPECT_EQ(read_chunk(&src, &chunk, &cuts, 1), 0);
    EXPECT_EQ(src.error, EISDIR);
    close_lines(&src);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The format that an input's first n bytes show: a whole magic number, nothing past the n bytes
// (the bytes after them here would complete it), and bzip2's block size after its "BZh".
TEST(LineSource, NamesTheCompressionThatItsFirstBytesShow) {
    struct magic_case {
        std::string bytes;
        std::size_t n;
        const char* format;  // null: none
    };
    const std::string xz("\xfd"
                         "7zXZ\0\0\x04",
                         8);
    const magic_case cases[] = {
        {"\x1f\x8b\x08\x00", 4, "gzip"},
        {"\x1f\x8b", 2, "gzip"},
        {"\x1f\x8b", 1, nullptr},
        {"BZh91AY&SY", 10, "bzip2"},
        {"BZh1", 4, "bzip2"},
        {"BZh9", 3, nullptr},
        {"BZh0", 4, nullptr},
        {"BZh:", 4, nullptr},
        {xz, 8, "xz"},
        {xz, 6, "xz"},
        {xz, 5, nullptr},
        {"\x28\xb5\x2f\xfd\x24", 5, "zstd"},
        {"\x28\xb5\x2f\xfd", 4, "zstd"},
        {"\x28\xb5\x2f\xfd", 3, nullptr},
        {"\x1f<s> <p> <o> .\n", 16, nullptr},
        {"\x8b\x1f", 2, nullptr},
        {"", 0, nullptr},
    };
    for (const magic_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, c.n)));
        const char* got = compression_of(c.bytes.data(), c.n);
        EXPECT_EQ(got == nullptr ? "none" : std::string(got),
                  c.format == nullptr ? "none" : std::string(c.format));
    }
}

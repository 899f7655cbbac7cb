// The end of the bytes read: every refill but the first leaves the bytes of earlier reads past
// its own, line breaks among them, and a pass must stop at its own end. Swept over the sizes
// whose last read ends around the 128 KiB read and the page edges after it, both passes, from
// a file and through a pipe, against the plain fgets reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "passes/kernels.h"
#include "passes/passes.h"
#include "reference.h"
#include "support.h"

using namespace nqbench;

namespace {

// Short statements of 15 to 60 bytes, every fifth with a zero byte in it: the full pass hands
// those to the chunk reader, which leaves their LFs in the storage, where the last refill of
// a larger file finds them past its own bytes.
std::string lines_with_stale_breaks(std::size_t size) {
    std::mt19937 rng(3);
    std::string s;
    for (unsigned i = 0; s.size() < size; ++i) {
        std::string line =
            "<s" + std::to_string(i) + "> <p> \"" + std::string(rng() % 41, 'x') + "\" .";
        if (i % 5 == 4) line[5] = '\0';
        s += line + "\n";
    }
    s.resize(size);
    return s;
}

// The tallies of the passes over the file at path, as {first, second} like the reference's.
reference_counts fast_counts(const std::string& path) {
    fast_tally t = tally_file_fast(path.c_str());
    EXPECT_EQ(t.read_error, 0);
    return {t.counted, t.scanned};
}

reference_counts full_counts(const std::string& path) {
    full_tally t = tally_file_full(path.c_str());
    EXPECT_EQ(t.read_error, 0);
    return {t.succeeded, t.failed};
}

// The same, with the bytes written into a pipe at once: its reads come back in pieces.
reference_counts through_pipe(const std::string& bytes,
                              reference_counts (*counts)(const std::string&)) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::thread writer([&bytes, fd = fds[1]] {
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
            if (wrote <= 0) break;
            at += static_cast<std::size_t>(wrote);
        }
        close(fd);
    });
    reference_counts c = counts("/dev/fd/" + std::to_string(fds[0]));
    writer.join();
    close(fds[0]);
    return c;
}

void expect_counts(reference_counts got, reference_counts want, const char* how) {
    EXPECT_EQ(got.first, want.first) << how;
    EXPECT_EQ(got.second, want.second) << how;
}

}  // namespace

TEST(StorageEnd, EverySizeAroundTheReadAndThePageEdgesCountsAsFgets) {
    // The last read brings up to three pages and a little more after a full one.
    std::vector<std::size_t> sizes;
    for (std::size_t size = line_storage_size - 64; size <= line_storage_size + 3 * 4096 + 64;
         size += 11) {
        sizes.push_back(size);
    }
    for (std::size_t size = 2 * line_storage_size - 64; size <= 2 * line_storage_size + 64;
         ++size) {
        sizes.push_back(size);
    }
    const std::string all = lines_with_stale_breaks(sizes.back());
    for (std::size_t size : sizes) {
        const std::string bytes = all.substr(0, size);
        const std::string path = write_temp_file(bytes);
        SCOPED_TRACE(std::to_string(size) + " bytes");
        reference_counts fast = reference_of(path, reference_fast);
        reference_counts full = reference_of(path, reference_full);
        expect_counts(fast_counts(path), fast, "fast, from the file");
        expect_counts(full_counts(path), full, "full, from the file");
        expect_counts(through_pipe(bytes, fast_counts), fast, "fast, through a pipe");
        expect_counts(through_pipe(bytes, full_counts), full, "full, through a pipe");
        unlink(path.c_str());
    }
}

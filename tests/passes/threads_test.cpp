// Passes on small thread stacks, several at once: each keeps its buffers in a mapping of its
// own, so none needs much stack, and none shares anything with another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "generate.h"
#include "passes/passes.h"
#include "reference.h"
#include "support.h"

using namespace nqbench;

namespace {

struct job {
    const std::string* path;
    bool full;
    reference_counts got;
    int errors;
    const char* format;  // that the tally says was decoded
};

void* run_job(void* arg) {
    auto* j = static_cast<job*>(arg);
    if (j->full) {
        full_tally t = tally_file_full(j->path->c_str());
        j->got = {t.succeeded, t.failed};
        j->errors = t.open_error | t.read_error;
        j->format = t.decoding.format;
    } else {
        fast_tally t = tally_file_fast(j->path->c_str());
        j->got = {t.counted, t.scanned};
        j->errors = t.open_error | t.read_error;
        j->format = t.decoding.format;
    }
    return nullptr;
}

}  // namespace

TEST(Threads, PassesRunAtOnceOn64KibStacks) {
    std::string dump;
    nqgen::rng r{99};
    nqgen::append_lines(&dump, std::size_t{1} << 20, &r);
    // and short lines, which the full pass reads in a function of its own
    nqgen::append_lines(&dump, std::size_t{1} << 19, &r, nqgen::shape::short_lines);
    const std::string path = write_temp_file(dump);
    const reference_counts fast = reference_of(path, reference_fast);
    const reference_counts full = reference_of(path, reference_full);

    // The same dump compressed, which a decoder thread of each pass's own reads: gzip through
    // ISA-L where it opens, the other formats each with its library.
    std::vector<std::string> compressed;
    std::vector<const char*> formats;
    for (const char* format : {"gzip", "bzip2", "xz", "zstd"}) {
        if (!decodes(format)) continue;
        run_setup setup;
        setup.on_build_machine = true;
        setup.stdin_fd = open(path.c_str(), O_RDONLY);
        std::string out = path + "." + format;
        setup.stdout_path = out.c_str();
        run_result made = run_program(format, {format, "-c"}, setup);
        close(setup.stdin_fd);
        if (made.status != 0) continue;
        compressed.push_back(out);
        formats.push_back(format);
    }

    std::vector<job> jobs;
    for (int i = 0; i < 6; ++i) jobs.push_back({&path, i % 2 == 1, {-1, -1}, -1, nullptr});
    for (const std::string& c : compressed) {
        for (bool whole : {false, true}) jobs.push_back({&c, whole, {-1, -1}, -1, nullptr});
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Or the platform's least, where that is more (128 KiB on aarch64, for its 64 KiB pages).
    const auto stack =
        std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
    std::vector<pthread_t> threads(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ASSERT_EQ(pthread_create(&threads[i], &attr, run_job, &jobs[i]), 0);
    }
    for (pthread_t t : threads) pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    for (const job& j : jobs) {
        SCOPED_TRACE(*j.path + (j.full ? " full" : " fast"));
        reference_counts want = j.full ? full : fast;
        EXPECT_EQ(j.got.first, want.first);
        EXPECT_EQ(j.got.second, want.second);
        EXPECT_EQ(j.errors, 0);
        std::size_t at = static_cast<std::size_t>(&j - jobs.data());
        const char* format = at < 6 ? nullptr : formats[(at - 6) / 2];
        EXPECT_STREQ(j.format, format);
    }
    if (compressed.empty()) std::printf("no compressor ran: only plain input on small stacks\n");
}

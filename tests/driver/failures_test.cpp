// The command line when the system fails it: a read that fails at byte N, a file that takes
// only reads of whole pages, a mapping that fails, a 64 KiB stack. The failures are injected
// into the program's own calls by a preloaded library (tests/inject/fail_io.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/report.h"
#include "passes/levels.h"
#include "reference.h"
#include "support.h"

namespace {

// Sample lines, runs of short lines (which the full pass reads apart), and lines over the chunk
// limit, among them statements of 4097 bytes with no LF of their own, which the limit cuts two
// bytes before their end, to some 300 KB: more than two of the passes' refills.
std::string mixed_dump() {
    const std::string sample = read_file(NQBENCH_SAMPLE);
    std::string s;
    for (int i = 0; s.size() < 300000; ++i) {
        s += sample;
        for (int j = 0; j < 3 * (i % 11); ++j) {
            s += "<http://ex.org/s" + std::to_string(j) + "> <http://ex.org/p> \"" +
                 std::to_string(i) + "\" .\n";
        }
        if (i % 3 == 0)
            s += "<s> <p> \"" + std::string(5000 + 97 * static_cast<unsigned>(i), 'x') + "\" .\n";
        if (i % 7 == 0) s += "<s> <p> <" + std::string(4095 - 10, 'i') + "> .";
    }
    return s + "<a> <b> <c> .";  // no final LF
}

// The failures are injected through LD_PRELOAD, which the Linux builds honour; elsewhere the
// tests that need it are skipped.
#if defined(__linux__)
#define SKIP_UNLESS_INJECTABLE()
#else
#define SKIP_UNLESS_INJECTABLE() GTEST_SKIP() << "failures are injected through LD_PRELOAD on Linux"
#endif

std::string summary(bool full, reference_counts c) {
    return full ? "完整解析: " + std::to_string(c.first) + " 成功, " + std::to_string(c.second) +
                      " 失败"
                : "快速统计: " + std::to_string(c.first) + " 行 (扫描 " + std::to_string(c.second) +
                      " 行)";
}

// The preloaded library, and the sanitizer's consent to come after it.
run_setup injected(std::vector<std::string> settings) {
    run_setup setup;
    setup.env = {"LD_PRELOAD=" NQBENCH_FAIL_IO, "ASAN_OPTIONS=verify_asan_link_order=0"};
    setup.env.insert(setup.env.end(), settings.begin(), settings.end());
    return setup;
}

// Runs the binary on bytes from a file, or through a pipe on /dev/stdin.
run_result run_on(const std::string& bytes, const std::string& path, bool through_pipe, bool full,
                  run_setup setup) {
    std::vector<std::string> argv = {"nqbench", through_pipe ? "/dev/stdin" : path};
    if (full) argv.push_back("full");
    if (!through_pipe) return run_nqbench(argv, setup);
    int fds[2];
    EXPECT_EQ(make_pipe(fds), 0);  // the child must not hold the write end
    std::thread writer(write_in_pieces, fds[1], std::cref(bytes));
    setup.stdin_fd = fds[0];
    run_result r = run_nqbench(argv, setup);
    close(fds[0]);
    writer.join();
    return r;
}

}  // namespace

// Every chunk that fgets hands out before its read fails counts; the one cut short does not.
TEST(Failures, AReadThatFailsAtByteNCountsWhatFgetsWouldHaveRead) {
#if defined(__linux__)
    std::signal(SIGPIPE, SIG_IGN);  // a pipe's reader may stop early
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    std::vector<std::size_t> offsets = {0,
                                        1,
                                        13,
                                        14,
                                        4095,
                                        4096,
                                        131071,
                                        131072,
                                        131073,
                                        bytes.size() - 1,
                                        bytes.size(),
                                        bytes.size() + 1};
    std::mt19937 rng(17);
    for (int i = 0; i < 24; ++i) offsets.push_back(rng() % bytes.size());
    for (std::size_t fail_at : offsets) {
        for (bool full : {false, true}) {
            reference_counts want =
                reference_failing(bytes, fail_at, full ? reference_full : reference_fast);
            for (bool through_pipe : {false, true}) {
                SCOPED_TRACE("failing at " + std::to_string(fail_at) + (full ? ", full" : "") +
                             (through_pipe ? ", through a pipe" : ""));
                run_result r =
                    run_on(bytes, path, through_pipe, full,
                           injected({"NQBENCH_FAIL_READ_AT=" + std::to_string(fail_at)}));
                expect_report(r.out, through_pipe ? "/dev/stdin" : path,
                              full ? "完整解析" : "快速计数", summary(full, want),
                              static_cast<long>(want.first));
                EXPECT_EQ(r.err,
                          (fail_at <= bytes.size() ? error_line("read", EIO) : "") +
                              reference_notes(
                                  reference_failing(bytes, fail_at, reference_origins_of), full));
                EXPECT_EQ(r.status, 0);
            }
        }
    }
#else
    SKIP_UNLESS_INJECTABLE();
#endif
}

// Where the counts come from, when a read fails midway, at every level: the chunk that the
// failure cuts short is no chunk, so a line whose second chunk it was is no line of several.
// Failures in a long line's last chunk, at its cut, and a byte after it among them.
TEST(Failures, AReadThatFailsMidwayKeepsWhereTheCountsComeFromAtEveryLevel) {
#if defined(__linux__)
    constexpr std::size_t chunk_limit = 4095;
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    std::vector<std::size_t> offsets = {0, 4095, 4096, 131073, bytes.size() - 1};
    // The long lines' ends and cuts.
    for (std::size_t at = 0, n = 0;
         n < 6 && (at = bytes.find('\n', at + 1)) != std::string::npos;) {
        std::size_t start = bytes.rfind('\n', at - 1) + 1;
        if (at - start < chunk_limit) continue;
        for (std::size_t k :
             {start + chunk_limit - 1, start + chunk_limit, start + chunk_limit + 1, at, at + 1}) {
            offsets.push_back(k);
        }
        ++n;
    }
    std::mt19937 rng(29);
    for (int i = 0; i < 6; ++i) offsets.push_back(rng() % bytes.size());
    for (std::size_t fail_at : offsets) {
        reference_counts fast = reference_failing(bytes, fail_at, reference_fast);
        reference_counts full = reference_failing(bytes, fail_at, reference_full);
        reference_origins origins = reference_failing(bytes, fail_at, reference_origins_of);
        auto figures = [&](bool with_failure) {
            std::string s = std::to_string(origins.long_lines) + " " +
                            std::to_string(origins.first_long_line) + " " +
                            std::to_string(origins.long_line_chunks);
            return with_failure ? s + " " + std::to_string(origins.first_failed_line) + " " +
                                      std::to_string(origins.continuations_failed)
                                : s;
        };
        for (nqbench::simd_level level : supported_levels()) {
            SCOPED_TRACE("failing at " + std::to_string(fail_at) + ", " + describe(level));
            run_setup setup = injected({"NQBENCH_FAIL_READ_AT=" + std::to_string(fail_at)});
            run_result r =
                run_program(NQBENCH_ORIGINS_PROBE, {"probe", describe(level), "fast", path}, setup);
            EXPECT_EQ(r.out, std::to_string(fast.first) + " " + std::to_string(fast.second) + " " +
                                 figures(false) + "\n");
            r = run_program(NQBENCH_ORIGINS_PROBE, {"probe", describe(level), "full", path}, setup);
            EXPECT_EQ(r.out, std::to_string(full.first) + " " + std::to_string(full.second) + " " +
                                 figures(true) + "\n");
        }
    }
#else
    SKIP_UNLESS_INJECTABLE();
#endif
}

// A read that did not start, interrupted or on a non-blocking input with nothing to read yet,
// is asked again once the input can be read, and loses nothing; any other failure ends the
// pass as at byte N above, and so does a failed wait. Each row fails its first read from
// byte N on `times` times over, and the first wait with poll_errno when that is set.
TEST(Failures, AReadThatDidNotStartIsAskedAgainAndAnyOtherEndsThePass) {
#if defined(__linux__)
    std::signal(SIGPIPE, SIG_IGN);
    struct row {
        int error;
        int times;
        int poll_errno;
        bool ends;  // the pass stops at byte N, with "read: " and this errno or poll's
    };
    const row rows[] = {
        {EIO, 1, 0, true},          // not asked again: a disk's error stands
        {EINTR, 3, 0, false},       // asked again
        {EAGAIN, 3, 0, false},      // asked again once the input is readable, not before
        {EAGAIN, 1, EINTR, false},  // an interrupted wait waits again
        {EAGAIN, 1, ENOMEM, true},  // a failed wait ends the pass
    };
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    const std::size_t offsets[] = {0, 13, 4096, 131073, bytes.size() / 2 + 7};
    for (const row& k : rows) {
        for (std::size_t fail_at : offsets) {
            for (bool full : {false, true}) {
                auto pass = full ? reference_full : reference_fast;
                reference_counts want =
                    k.ends ? reference_failing(bytes, fail_at, pass) : reference_of(path, pass);
                for (bool through_pipe : {false, true}) {
                    SCOPED_TRACE(std::string(std::strerror(k.error)) + " " +
                                 std::to_string(k.times) + " times, wait failing with " +
                                 std::to_string(k.poll_errno) + ", at " + std::to_string(fail_at) +
                                 (full ? ", full" : "") + (through_pipe ? ", through a pipe" : ""));
                    std::vector<std::string> settings = {
                        "NQBENCH_FAIL_READ_AT=" + std::to_string(fail_at),
                        "NQBENCH_FAIL_ERRNO=" + std::to_string(k.error),
                        "NQBENCH_FAIL_TIMES=" + std::to_string(k.times)};
                    if (k.poll_errno != 0) {
                        settings.push_back("NQBENCH_FAIL_POLL=" + std::to_string(k.poll_errno));
                    }
                    run_result r = run_on(bytes, path, through_pipe, full, injected(settings));
                    expect_report(r.out, through_pipe ? "/dev/stdin" : path,
                                  full ? "完整解析" : "快速计数", summary(full, want),
                                  static_cast<long>(want.first));
                    reference_origins origins =
                        k.ends ? reference_failing(bytes, fail_at, reference_origins_of)
                               : reference_of(path, reference_origins_of);
                    EXPECT_EQ(r.err, (k.ends ? error_line("read", k.poll_errno != 0 ? k.poll_errno
                                                                                    : k.error)
                                             : "") +
                                         reference_notes(origins, full));
                    EXPECT_EQ(r.status, 0);
                }
            }
        }
    }
#else
    SKIP_UNLESS_INJECTABLE();
#endif
}

// A non-blocking pipe whose writer pauses in the middle of lines answers EAGAIN until it
// writes again: the pass waits, and counts every line, as from the file.
TEST(Failures, ANonBlockingPipeWhoseWriterPausesLosesNothing) {
    SKIP_UNLESS_INJECTABLE();
    std::signal(SIGPIPE, SIG_IGN);
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    for (bool full : {false, true}) {
        reference_counts want = reference_of(path, full ? reference_full : reference_fast);
        int fds[2];
        ASSERT_EQ(make_pipe(fds), 0);
        std::thread writer([&bytes, fd = fds[1]] {
            // Pieces that end a few bytes into a line, some across the 128 KiB read.
            std::size_t at = 0;
            for (std::size_t piece : {5u, 40000u, 91070u, 3u, 70000u}) {
                std::size_t end = bytes.find('\n', std::min(at + piece, bytes.size()));
                end = end == std::string::npos ? bytes.size() : std::min(end + 4, bytes.size());
                for (; at < end;) {
                    ssize_t wrote = write(fd, bytes.data() + at, end - at);
                    if (wrote <= 0) break;
                    at += static_cast<std::size_t>(wrote);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (; at < bytes.size();) {
                ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
                if (wrote <= 0) break;
                at += static_cast<std::size_t>(wrote);
            }
            close(fd);
        });
        run_setup setup = injected({"NQBENCH_NONBLOCK=1"});
        setup.stdin_fd = fds[0];
        std::vector<std::string> argv = {"nqbench", "/dev/stdin"};
        if (full) argv.push_back("full");
        run_result r = run_nqbench(argv, setup);
        close(fds[0]);
        writer.join();
        SCOPED_TRACE(full ? "full" : "fast");
        expect_report(r.out, "/dev/stdin", full ? "完整解析" : "快速计数", summary(full, want),
                      static_cast<long>(want.first));
        EXPECT_EQ(r.err, reference_notes(reference_of(path, reference_origins_of), full));
        EXPECT_EQ(r.status, 0);
    }
}

// As /proc/PID/pagemap does, the input refuses reads of sizes that are not whole pages.
TEST(Failures, ReadsAskForWholePages) {
    SKIP_UNLESS_INJECTABLE();
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    for (bool full : {false, true}) {
        reference_counts want = reference_of(path, full ? reference_full : reference_fast);
        for (bool through_pipe : {false, true}) {
            SCOPED_TRACE(std::string(full ? "full" : "fast") + (through_pipe ? ", pipe" : ""));
            run_result r =
                run_on(bytes, path, through_pipe, full, injected({"NQBENCH_READ_UNIT=4096"}));
            expect_report(r.out, through_pipe ? "/dev/stdin" : path, full ? "完整解析" : "快速计数",
                          summary(full, want), static_cast<long>(want.first));
            EXPECT_EQ(r.err, reference_notes(reference_of(path, reference_origins_of), full));
        }
    }
}

// A pass whose buffer cannot be mapped fails as an fopen that runs out of memory does.
TEST(Failures, ABufferThatCannotBeMappedFailsTheOpen) {
    SKIP_UNLESS_INJECTABLE();
    const std::string path = NQBENCH_SAMPLE;
    for (bool full : {false, true}) {
        std::vector<std::string> argv = {"nqbench", path};
        if (full) argv.push_back("full");
        run_result r = run_nqbench(argv, injected({"NQBENCH_FAIL_MMAP=1"}));
        expect_report(r.out, path, full ? "完整解析" : "快速计数", "", -1);
        EXPECT_EQ(r.err, error_line("fopen", ENOMEM));
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Failures, RunsUnderA64KibStackLimit) {
    const std::string bytes = mixed_dump();
    const std::string path = write_temp_file(bytes);
    run_setup small_stack;
    small_stack.stack_kib = 64;
    for (bool full : {false, true}) {
        reference_counts want = reference_of(path, full ? reference_full : reference_fast);
        std::vector<std::string> argv = {"nqbench", path};
        if (full) argv.push_back("full");
        run_result r = run_nqbench(argv, small_stack);
        expect_report(r.out, path, full ? "完整解析" : "快速计数", summary(full, want),
                      static_cast<long>(want.first));
        EXPECT_EQ(r.status, 0) << r.err;
        argv[1] = "/nonexistent/file.nq";
        r = run_nqbench(argv, small_stack);
        EXPECT_EQ(r.err, error_line("fopen", ENOENT));
        EXPECT_EQ(r.status, 0);
    }
}

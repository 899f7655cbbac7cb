// The command line under bad conditions: hostile bytes, odd paths and files, huge streams, and
// an output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/report.h"
#include "reference.h"
#include "support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::string fast_summary(reference_counts c) {
    return "快速统计: " + std::to_string(c.first) + " 行 (扫描 " + std::to_string(c.second) +
           " 行)";
}

std::string full_summary(reference_counts c) {
    return "完整解析: " + std::to_string(c.first) + " 成功, " + std::to_string(c.second) + " 失败";
}

// Both modes on a file: the report as the reference passes say it must read.
void expect_both_modes(const std::string& path) {
    reference_counts fast = reference_of(path, reference_fast);
    reference_counts full = reference_of(path, reference_full);
    reference_origins origins = reference_of(path, reference_origins_of);
    run_result r = run_nqbench({"nqbench", path});
    expect_report(r.out, path, "快速计数", fast_summary(fast), static_cast<long>(fast.first));
    EXPECT_EQ(r.err, reference_notes(origins, false));
    EXPECT_EQ(r.status, 0);
    r = run_nqbench({"nqbench", path, "full"});
    expect_report(r.out, path, "完整解析", full_summary(full), static_cast<long>(full.first));
    EXPECT_EQ(r.err, reference_notes(origins, true));
    EXPECT_EQ(r.status, 0);
}

// Writes `block` `times` times into fd from a thread of its own, then closes fd. The block must
// outlive the thread.
std::thread feed(int fd, const std::string& block, std::int64_t times) {
    return std::thread([fd, &block, times] {
        for (std::int64_t i = 0; i < times; ++i) {
            for (std::size_t at = 0; at < block.size();) {
                ssize_t wrote = write(fd, block.data() + at, block.size() - at);
                if (wrote <= 0) {
                    close(fd);
                    return;
                }
                at += static_cast<std::size_t>(wrote);
            }
        }
        close(fd);
    });
}

// A PATH on which the fast decompressor of every format is found, so that the advice names it.
run_setup with_fast_decompressors() {
    static const std::string dir = [] {
        std::string d = temp_dir() + "/fast-decompressors";
        mkdir(d.c_str(), 0755);
        for (const char* name : {"pigz", "lbzip2", "xz", "zstd"}) {
            std::string program = d + "/" + name;
            close(open(program.c_str(), O_WRONLY | O_CREAT, 0755));
        }
        return d;
    }();
    run_setup setup;
    setup.env = {"PATH=" + dir};
    return setup;
}

}  // namespace

TEST(Conditions, RandomBinaryBytes) {
    std::mt19937 rng(11);
    std::string bytes(300000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 256);
    expect_both_modes(write_temp_file(bytes));
}

TEST(Conditions, ZeroBytesAndInvalidUtf8) {
    std::string lines = read_file(NQBENCH_SAMPLE);
    std::string hostile;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        hostile += lines[i];
        if (i % 97 == 0) hostile += std::string("\0\xff\xc3(\xed\xa0\x80", 7);
    }
    expect_both_modes(write_temp_file(hostile));
}

TEST(Conditions, DevNullIsAnEmptyInput) {
    run_result r = run_nqbench({"nqbench", "/dev/null", "full"});
    expect_report(r.out, "/dev/null", "完整解析", "完整解析: 0 成功, 0 失败", 0);
    EXPECT_EQ(r.status, 0);
}

TEST(Conditions, AFifo) {
    std::string fifo = temp_dir() + "/input.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sample = read_file(NQBENCH_SAMPLE);
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        feed(fd, sample, 3).join();
    });
    run_result r = run_nqbench({"nqbench", fifo});
    writer.join();
    expect_report(r.out, fifo, "快速计数", "快速统计: 117 行 (扫描 126 行)", 117);
    EXPECT_EQ(r.status, 0);
}

TEST(Conditions, DevStdinFedFromAPipe) {
    int fds[2];
    ASSERT_EQ(make_pipe(fds), 0);  // the child must not hold the write end
    const std::string sample = read_file(NQBENCH_SAMPLE);
    std::thread writer = feed(fds[1], sample, 2);
    run_setup setup;
    setup.stdin_fd = fds[0];
    run_result r = run_nqbench({"nqbench", "/dev/stdin", "full"}, setup);
    close(fds[0]);
    writer.join();
    expect_report(r.out, "/dev/stdin", "完整解析", "完整解析: 80 成功, 0 失败", 80);
    EXPECT_EQ(r.status, 0);
}

TEST(Conditions, APathIsPrintedLiterally) {
    std::string path = temp_dir() + "/a dump %s %d\nline two.nq";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<s> <p> <o> .\n", f);
    std::fclose(f);
    run_result r = run_nqbench({"nqbench", path});
    expect_report(r.out, path, "快速计数", "快速统计: 1 行 (扫描 1 行)", 1);
}

TEST(Conditions, APathTooLongForTheSystem) {
    std::string path = "/" + std::string(PATH_MAX + 10, 'x');
    run_result r = run_nqbench({"nqbench", path, "full"});
    expect_report(r.out, path, "完整解析", "", -1);
    EXPECT_EQ(r.err, error_line("fopen", ENAMETOOLONG));
    EXPECT_EQ(r.status, 0);
}

// Over 4 GiB through a pipe: every count exact, in the memory that a small file takes.
TEST(Conditions, FiveGibibytesThroughStandardInput) {
    std::string block;
    std::int64_t counted_per_block = 0, lines_per_block = 0;
    for (int i = 0; block.size() < (1u << 20) - 200; ++i, ++lines_per_block) {
        if (i % 5 == 4) {
            block += "<http://example.org/s" + std::to_string(i) + "> <p> \"plain\" .\n";
        } else {
            block += "<http://example.org/s" + std::to_string(i) + "> <p> <o> <g> .\n";
            ++counted_per_block;
        }
    }
    const std::int64_t times =
        (std::int64_t{5} << 30) / static_cast<std::int64_t>(block.size()) + 1;

    run_result small = run_nqbench({"nqbench", write_temp_file(block)});
    ASSERT_EQ(small.status, 0);

    int fds[2];
    ASSERT_EQ(make_pipe(fds), 0);  // the child must not hold the write end
    std::thread writer = feed(fds[1], block, times);
    run_setup setup;
    setup.stdin_fd = fds[0];
    run_result big = run_nqbench({"nqbench", "/dev/stdin"}, setup);
    close(fds[0]);
    writer.join();

    std::int64_t counted = counted_per_block * times;
    expect_report(big.out, "/dev/stdin", "快速计数",
                  "快速统计: " + std::to_string(counted) + " 行 (扫描 " +
                      std::to_string(lines_per_block * times) + " 行)",
                  counted);
    // A spawned child's peak starts as this process's, whose pages it shares until it executes
    // the program, so both runs are spawned from the same state (the block is fed in place, not
    // copied) and compared with each other. Memory that grew with the input would be gibibytes.
    // Under AddressSanitizer the peak is mostly the sanitizer's own, so it is not compared.
    if (!sanitized) {
        EXPECT_LE(big.peak_kib, small.peak_kib + 1024) << "peak memory grew with the input";
    }
}

// 5 GiB, nearly all of it a hole, with statements past 2 GiB and past 4 GiB: the file opens
// and reads to its end on a 32-bit system too, with every count exact.
TEST(Conditions, AFileOfFiveGibibytes) {
    const std::string path = temp_dir() + "/five-gibibytes.nq";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string lines = "\n<s> <p> <o> .\n_:b <p> \"o\" <g> .\n";
    for (off_t at : {(off_t{2} << 30) + 100, (off_t{4} << 30) + 100}) {
        ASSERT_EQ(pwrite(fd, lines.data(), lines.size(), at), static_cast<ssize_t>(lines.size()));
    }
    ASSERT_EQ(ftruncate(fd, off_t{5} << 30), 0);
    close(fd);
    reference_counts full = reference_of(path, reference_full);
    EXPECT_EQ(full.first, 4);
    expect_both_modes(path);
    std::remove(path.c_str());
}

// 2^31 + 2 chunks, one LF each: the counts do not wrap where long has 32 bits.
TEST(Conditions, MoreChunksThanA32BitCountHolds) {
#if defined(NQBENCH_EMULATOR)
    GTEST_SKIP() << "two gibibytes take minutes under emulation; the native builds count them";
#endif
    const std::string block(std::size_t{1} << 20, '\n');
    const std::string tail = "\n\n";
    int fds[2];
    ASSERT_EQ(make_pipe(fds), 0);
    std::thread writer([&, fd = fds[1]] {
        for (int i = 0; i < 2048 + 1; ++i) {
            const std::string& piece = i < 2048 ? block : tail;
            for (std::size_t at = 0; at < piece.size();) {
                ssize_t wrote = write(fd, piece.data() + at, piece.size() - at);
                if (wrote <= 0) break;
                at += static_cast<std::size_t>(wrote);
            }
        }
        close(fd);
    });
    run_setup setup;
    setup.stdin_fd = fds[0];
    run_result r = run_nqbench({"nqbench", "/dev/stdin"}, setup);
    close(fds[0]);
    writer.join();
    expect_report(r.out, "/dev/stdin", "快速计数", "快速统计: 0 行 (扫描 2147483650 行)", 0);
    EXPECT_EQ(r.status, 0);
}

// The warning's command works when pasted into a shell: each path in it is one word there,
// whatever bytes the path holds.
TEST(Conditions, TheWarningsCommandQuotesItsPaths) {
    const std::string dir = temp_dir() + "/it's a \"dump\" $HOME `x` \\ dir";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/my dump's.nq.gz";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x1f\x8b\x08\x00 <s> <p> <o> .\n", f);
    std::fclose(f);
    run_result r = run_undecoded({"nqbench", path, "full"}, with_fast_decompressors());
    const std::string lead = "请先解压到文件再读, 例如: pigz -dc ";
    std::size_t at = r.err.find(lead);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string command = r.err.substr(at + lead.size());
    ASSERT_FALSE(command.empty());
    command.pop_back();  // its LF
    // The command's words as a shell splits them, with its operators taken for plain words.
    std::string script = "for w in " + command + "; do printf '%s\\n' \"$w\"; done";
    const std::string::size_type op = script.find(" > ");
    ASSERT_NE(op, std::string::npos);
    script.replace(op, 3, " '>' ");
    const std::string::size_type and_op = script.find(" && ");
    ASSERT_NE(and_op, std::string::npos);
    script.replace(and_op, 4, " '&&' ");
    run_setup shell;
    shell.on_build_machine = true;
    run_result words = run_program("/bin/sh", {"sh", "-c", script}, shell);
    const std::string plain = path.substr(0, path.size() - 3);
    EXPECT_EQ(words.out, path + "\n>\n" + plain + "\n&&\nnqbench\n" + plain + "\nfull\n");
}

TEST(Conditions, AReportThatCannotBeWrittenFails) {
    const std::string sample = NQBENCH_SAMPLE;
    run_setup closed;
    closed.close_stdout = true;
    run_result r = run_nqbench({"nqbench", sample, "full"}, closed);
    EXPECT_EQ(r.err, error_line("write", EBADF));
    EXPECT_EQ(r.status, 1);

    // A full disk is /dev/full, which macOS has not.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full for a full disk";
    run_setup full_disk;
    full_disk.stdout_path = "/dev/full";
    r = run_nqbench({"nqbench", sample}, full_disk);
    EXPECT_EQ(r.err, error_line("write", ENOSPC));
    EXPECT_EQ(r.status, 1);

    r = run_nqbench({"nqbench"}, full_disk);
    EXPECT_EQ(r.err, error_line("write", ENOSPC));
    EXPECT_EQ(r.status, 1);
}

// A compressed file is still counted as bytes, as before, but the user is told why the count
// means nothing and how to read the file instead; bytes that only look alike draw no warning.
TEST(Conditions, ACompressedInputIsNamedOnStandardError) {
    struct compressed_case {
        std::string start;
        const char* format;  // null: no warning
        const char* reader;
    };
    const compressed_case cases[] = {
        {"\x1f\x8b\x08\x00", "gzip", "pigz -dc"},
        {"BZh91AY&SY", "bzip2", "lbzip2 -dc"},
        {std::string("\xfd"
                     "7zXZ\0\0\x04",
                     8),
         "xz", "xz -dc -T0"},
        {"\x28\xb5\x2f\xfd\x24", "zstd", "zstd -dc"},
        // a skippable frame, as pzstd writes first; the last magic number of the sixteen
        {"\x5f\x2a\x4d\x18\x04", "zstd", "zstd -dc"},
        {"\x60\x2a\x4d\x18\x04", nullptr, nullptr},
        {"\x1f<s> <p> <o> .\n", nullptr, nullptr},
        {"BZh <s> <p> <o> .\n", nullptr, nullptr},
        {"\x28\xb5/ <o> .\n", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    const std::string rest = "\n<s> <p> <o> .\n" + read_file(NQBENCH_SAMPLE);
    for (const compressed_case& c : cases) {
        const std::string bytes = c.start + rest;
        const std::string path = write_temp_file(bytes);
        for (bool full : {false, true}) {
            for (bool through_pipe : {false, true}) {
                SCOPED_TRACE(testing::PrintToString(c.start) + (full ? " full" : "") +
                             (through_pipe ? " through a pipe" : ""));
                std::vector<std::string> argv = {"nqbench", through_pipe ? "/dev/stdin" : path};
                if (full) argv.push_back("full");
                run_setup setup = with_fast_decompressors();
                int fds[2] = {-1, -1};
                std::thread writer;
                if (through_pipe) {
                    ASSERT_EQ(make_pipe(fds), 0);
                    writer = feed(fds[1], bytes, 1);
                    setup.stdin_fd = fds[0];
                }
                run_result r = run_undecoded(argv, setup);
                if (through_pipe) {
                    close(fds[0]);
                    writer.join();
                }
                reference_counts want = reference_of(path, full ? reference_full : reference_fast);
                expect_report(r.out, argv[1], full ? "完整解析" : "快速计数",
                              full ? full_summary(want) : fast_summary(want),
                              static_cast<long>(want.first));
                // An input that is not compressed gets the notes on its counts instead.
                std::string warning =
                    reference_notes(reference_of(path, reference_origins_of), full);
                const std::string mode = full ? " full" : "";
                if (c.format != nullptr && through_pipe) {
                    warning = "警告: /dev/stdin 读到的是 " + std::string(c.format) +
                              " 压缩数据, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                              "经管道读入时报告的时间是读文件时的 1.1 到 3.7 倍 "
                              "(写入管道的程序在另一个处理器上运行时最多), 最好先解压到文件再读; "
                              "或在管道中先解压, 例如: ... | " +
                              c.reader + " | nqbench /dev/stdin" + mode + "\n";
                } else if (c.format != nullptr) {
                    warning = "警告: " + path + " 是 " + c.format +
                              " 压缩文件, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                              "请先解压到文件再读, 例如: " +
                              c.reader + " " + path + " > " + path + ".nq && nqbench " + path +
                              ".nq" + mode + "\n";
                }
                EXPECT_EQ(r.err, warning);
                EXPECT_EQ(r.status, 0);
            }
        }
    }
}

// Compressed input read in-process, held to the same data read from a plain file: every format,
// through each of its decoders, from a file, /dev/stdin, a pipe and a FIFO, in both passes; and
// each way a stream can be at fault, or its reading fail, injected where it happens. The
// streams are made by the compressors of the build machine (a row whose compressor is not
// installed is left out, and said so).
//
// The gzip decoder that a run takes is ISA-L's where its library opens, else zlib's: zlib's is
// run by hiding ISA-L's library from the binary (tests/inject/fail_io.cpp), as on a machine
// where it is not installed.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "driver/report.h"
#include "generate.h"
#include "passes/decode.h"
#include "reference.h"
#include "support.h"

namespace {

constexpr std::size_t chunk_limit = 4095;

// The reasons the decoder gives, as standard error shows them after "format: ".
const std::string truncated = "压缩流不完整: 输入在流结束之前结束";
const std::string corrupt = "压缩数据损坏";
const std::string checksum = "校验和不符, 压缩数据损坏";
const std::string foreign = "不是此格式的数据";
const std::string trailing = "流结束之后还有不属于此格式的数据";

#if defined(__linux__)
#define SKIP_UNLESS_INJECTABLE()
#else
#define SKIP_UNLESS_INJECTABLE() GTEST_SKIP() << "failures are injected through LD_PRELOAD on Linux"
#endif

struct format {
    const char* name;
    const char* tool;   // its compressor, which writes one member or stream of its input
    std::string magic;  // the bytes an input of the format starts with
    const char* decoder;  // the start of the decoder's name in the note
};

const format formats[] = {
    {"gzip", "gzip", "\x1f\x8b", nullptr},  // ISA-L's or zlib's: see routes_of
    {"bzip2", "bzip2", "BZh9", "libbz2 "},
    {"xz", "xz", std::string("\xfd" "7zXZ\0", 6), "liblzma "},
    {"zstd", "zstd", "\x28\xb5\x2f\xfd", "libzstd "},
};

// How the binary is run on a compressed input: as it is, with ISA-L's library hidden, or where
// no decoder thread can be started (the pass then decodes in its own reads).
struct route {
    std::string name;
    std::vector<std::string> env;  // with the preloaded library, when not empty
    std::string decoder;           // the start of the decoder's name that the note must give
};

// Whether ISA-L decodes gzip in the binary: built in, and its library opens here.
bool isal_runs() {
#if defined(NQBENCH_TEST_WITH_ISAL)
    static const bool opens = dlopen("libisal.so.2", RTLD_NOW | RTLD_LOCAL) != nullptr;
    return opens;
#else
    return false;
#endif
}

run_setup injected(std::vector<std::string> settings) {
    run_setup setup;
    setup.env = {"LD_PRELOAD=" NQBENCH_FAIL_IO, "ASAN_OPTIONS=verify_asan_link_order=0"};
    setup.env.insert(setup.env.end(), settings.begin(), settings.end());
    return setup;
}

std::vector<route> routes_of(const format& f) {
    std::vector<std::string> decoders;
    if (std::strcmp(f.name, "gzip") == 0) {
        decoders.emplace_back(isal_runs() ? "ISA-L igzip " : "zlib ");
    } else {
        decoders.emplace_back(f.decoder);
    }
    std::vector<route> routes = {{"as built", {}, decoders[0]}};
#if defined(__linux__)
    if (std::strcmp(f.name, "gzip") == 0) {
        routes.push_back({"ISA-L hidden", {"NQBENCH_HIDE_LIBRARY=libisal.so.2"}, "zlib "});
    }
    routes.push_back({"no thread", {"NQBENCH_FAIL_THREAD=1"}, decoders[0]});
#endif
    return routes;
}

run_setup setup_of(const route& r) { return r.env.empty() ? run_setup{} : injected(r.env); }

// Runs a program of the build machine's with standard input from the file `in` and standard
// output to the file `out`; false where it is not installed or fails.
bool run_tool(const std::vector<std::string>& command, const std::string& in,
              const std::string& out) {
    run_setup setup;
    setup.on_build_machine = true;
    setup.stdin_fd = open(in.c_str(), O_RDONLY);
    setup.stdout_path = out.c_str();
    run_result r = run_program(command[0].c_str(), command, setup);
    close(setup.stdin_fd);
    return r.status == 0;
}

// The bytes that `command` writes of `bytes`, or nullopt where it cannot run.
std::optional<std::string> compressed_by(const std::vector<std::string>& command,
                                         const std::string& bytes) {
    const std::string in = write_temp_file(bytes);
    const std::string out = in + ".out";
    if (!run_tool(command, in, out)) return std::nullopt;
    return read_file(out);
}

// One member (stream, frame) of each piece of the bytes cut at `cuts`, one after another.
std::optional<std::string> members_of(const format& f, const std::string& bytes,
                                      std::vector<std::size_t> cuts) {
    std::string out;
    std::size_t from = 0;
    cuts.push_back(bytes.size());
    for (std::size_t to : cuts) {
        auto piece = compressed_by({f.tool, "-c"}, bytes.substr(from, to - from));
        if (!piece) return std::nullopt;
        out += *piece;
        from = to;
    }
    return out;
}

// The hostile shapes: a generated dump, zero bytes, CR LF, lines over the chunk limit (some
// 4097 bytes with no LF of their own, which the limit cuts two bytes before their end), and no
// final LF; over a megabyte, so that the decoder's ring of blocks goes round.
std::string hostile_dump(std::size_t size) {
    std::string s;
    nqgen::rng r{7};
    for (int i = 0; s.size() < size; ++i) {
        nqgen::append_lines(&s, 20000, &r);
        nqgen::append_lines(&s, 3000, &r, nqgen::shape::crlf);
        nqgen::append_lines(&s, 2000, &r, nqgen::shape::zeros);
        s += "<s> <p> \"" + std::string(9000 + 13 * static_cast<unsigned>(i), 'x') + "\" .\n";
        s += "<s> <p> <" + std::string(chunk_limit - 10, 'i') + "> .";
        s += "<s> <p> \"a\0b\" .\r\n";
        s.push_back('\0');
        s += "<s> <p> \"zero\" .\n";
    }
    return s + "<a> <b> <c> .";
}

// Where the members of a concatenation start, in the plain bytes: inside a long line, right at
// the chunk limit's cut of one and a byte before it, right after an LF, between a CR and its
// LF, and at the edges of the decoder's blocks (256 KiB).
std::vector<std::size_t> member_cuts(const std::string& bytes) {
    std::vector<std::size_t> cuts;
    std::size_t long_line = bytes.find(std::string(9000, 'x'));
    std::size_t start = bytes.rfind('\n', long_line) + 1;
    cuts.insert(cuts.end(), {start + 5000});
    long_line = bytes.find(std::string(9000, 'x'), start + 10000);
    start = bytes.rfind('\n', long_line) + 1;
    cuts.insert(cuts.end(), {start + chunk_limit - 1, start + chunk_limit + 1});
    std::size_t later = bytes.find(std::string(9000, 'x'), start + 10000);
    start = bytes.rfind('\n', later) + 1;
    cuts.push_back(start + chunk_limit);
    cuts.push_back(bytes.find('\n', 200000) + 1);
    cuts.push_back(bytes.find("\r\n", 230000) + 1);
    cuts.insert(cuts.end(), {262144, 262145, 524288});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The report without its time and rate lines, whose figures vary from run to run.
std::string without_times(const std::string& out) {
    std::string kept;
    for (const std::string& line : report::lines_of(out)) {
        if (line.rfind("  解析时间: ", 0) == 0 || line.rfind("  每秒处理: ", 0) == 0 ||
            line.rfind("  每个耗时: ", 0) == 0) {
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// The report with its first line, which names the file, left out.
std::string after_header(const std::string& out) { return out.substr(out.find('\n') + 1); }

struct decode_note {
    std::string format, decoder;
    std::uint64_t compressed = 0, decompressed = 0;
};

// Splits standard error into what comes before the decoder's note and the note itself, which
// comes last; nullopt where there is no well-formed note.
std::optional<decode_note> split_note(const std::string& err, std::string* before) {
    std::size_t at = err.rfind("解压: ");
    if (at == std::string::npos || (at > 0 && err[at - 1] != '\n')) return std::nullopt;
    *before = err.substr(0, at);
    std::string line = err.substr(at);
    const std::string tail = " 字节; 解析时间不含解压时间\n";
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    decode_note n;
    std::size_t comma = line.find(", 解码器 ");
    std::size_t time = line.find(", 解压时间 ");
    std::size_t sizes = line.find(", 压缩数据 ");
    std::size_t decoded = line.find(" 字节, 解压后 ");
    if (comma == std::string::npos || time == std::string::npos || sizes == std::string::npos ||
        decoded == std::string::npos) {
        return std::nullopt;
    }
    n.format = line.substr(std::strlen("解压: "), comma - std::strlen("解压: "));
    n.decoder = line.substr(comma + std::strlen(", 解码器 "), time - comma - std::strlen(", 解码器 "));
    std::string ms = line.substr(time + std::strlen(", 解压时间 "), sizes - time - std::strlen(", 解压时间 "));
    // "N.NN ms", then " (N MB/s)" where the time is above zero.
    std::size_t space = ms.find(' ');
    if (!report::is_number(ms.substr(0, space), 2)) return std::nullopt;
    std::string rest = ms.substr(space);
    if (rest != " ms" && !report::value_in(rest, " ms (", " MB/s)", 0)) return std::nullopt;
    n.compressed = std::stoull(line.substr(sizes + std::strlen(", 压缩数据 ")));
    n.decompressed = std::stoull(line.substr(decoded + std::strlen(" 字节, 解压后 ")));
    return n;
}

// How the binary reads its input.
enum class input { file, stdin_file, pipe, fifo };
const input inputs[] = {input::file, input::stdin_file, input::pipe, input::fifo};

const char* name_of(input in) {
    switch (in) {
    case input::file: return "file";
    case input::stdin_file: return "/dev/stdin from a file";
    case input::pipe: return "a pipe";
    case input::fifo: return "a FIFO";
    }
    return "";
}

// Runs the binary on the file at path (which holds bytes) as `in` says; `shown` is the path it
// is given.
run_result run_input(const std::string& path, const std::string& bytes, input in, bool full,
                     run_setup setup, std::string* shown) {
    std::signal(SIGPIPE, SIG_IGN);
    *shown = in == input::file ? path : in == input::fifo ? path + ".fifo" : "/dev/stdin";
    std::vector<std::string> argv = {"nqbench", *shown};
    if (full) argv.emplace_back("full");
    run_result r;
    if (in == input::file) return run_nqbench(argv, setup);
    if (in == input::stdin_file) {
        setup.stdin_fd = open(path.c_str(), O_RDONLY);
        r = run_nqbench(argv, setup);
        close(setup.stdin_fd);
        return r;
    }
    if (in == input::pipe) {
        int fds[2];
        EXPECT_EQ(make_pipe(fds), 0);
        std::thread writer(write_in_pieces, fds[1], std::cref(bytes));
        setup.stdin_fd = fds[0];
        r = run_nqbench(argv, setup);
        close(fds[0]);
        writer.join();
        return r;
    }
    unlink(shown->c_str());
    EXPECT_EQ(mkfifo(shown->c_str(), 0600), 0);
    // The writer's open waits for the reader's; a run that never opens it lets it go.
    std::thread writer([fifo = *shown, &bytes] {
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) write_in_pieces(fd, bytes);
    });
    r = run_nqbench(argv, setup);
    int unblock = open(shown->c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) close(unblock);
    unlink(shown->c_str());
    return r;
}

struct plain_run {
    std::string body;  // the report after its header, times aside
    std::string err;
};

// The binary's report on the plain bytes, from a file, checked against the reference.
plain_run plain_report(const std::string& bytes, bool full) {
    const std::string path = write_temp_file(bytes);
    std::vector<std::string> argv = {"nqbench", path};
    if (full) argv.emplace_back("full");
    run_result r = run_nqbench(argv);
    reference_counts want = reference_of(path, full ? reference_full : reference_fast);
    std::string summary =
        full ? "完整解析: " + std::to_string(want.first) + " 成功, " + std::to_string(want.second) +
                   " 失败"
             : "快速统计: " + std::to_string(want.first) + " 行 (扫描 " +
                   std::to_string(want.second) + " 行)";
    expect_report(r.out, path, full ? "完整解析" : "快速计数", summary, want.first);
    EXPECT_EQ(r.err, reference_notes(reference_of(path, reference_origins_of), full));
    return {after_header(without_times(r.out)), r.err};
}

// Checks a run on a compressed input against the plain report: the same report after the
// header, which names the path it was given, and the same standard error but for the
// decoder's note, which must name the format and the decoder and give both sizes.
void expect_as_plain(const run_result& r, const std::string& shown, const plain_run& plain,
                     const format& f, const route& via, std::size_t compressed,
                     std::size_t decompressed) {
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "文件: " + shown + "\n");
    EXPECT_EQ(after_header(without_times(r.out)), plain.body);
    std::string before;
    std::optional<decode_note> note = split_note(r.err, &before);
    ASSERT_TRUE(note) << r.err;
    EXPECT_EQ(before, plain.err);
    EXPECT_EQ(note->format, f.name);
    EXPECT_EQ(note->decoder.rfind(via.decoder, 0), 0u) << note->decoder;
    EXPECT_EQ(note->compressed, compressed);
    EXPECT_EQ(note->decompressed, decompressed);
    EXPECT_EQ(r.status, 0);
}

// A stream of the plain bytes: how to make it, for a format.
struct stream_row {
    const char* format_name;
    const char* name;
    std::function<std::optional<std::string>(const format&, const std::string&)> make;
};

std::function<std::optional<std::string>(const format&, const std::string&)> tool(
    std::vector<std::string> command) {
    return [command](const format&, const std::string& bytes) {
        return compressed_by(command, bytes);
    };
}

std::optional<std::string> concatenated(const format& f, const std::string& bytes) {
    return members_of(f, bytes, member_cuts(bytes));
}

// Empty members first and between two others (xz: and stream padding, four zero bytes).
std::optional<std::string> with_empty_members(const format& f, const std::string& bytes) {
    auto empty = compressed_by({f.tool, "-c"}, "");
    auto first = compressed_by({f.tool, "-c"}, bytes.substr(0, bytes.size() / 3));
    auto second = compressed_by({f.tool, "-c"}, bytes.substr(bytes.size() / 3));
    if (!empty || !first || !second) return std::nullopt;
    std::string padding = std::strcmp(f.name, "xz") == 0 ? std::string(4, '\0') : "";
    return *empty + *first + padding + *empty + padding + *second;
}

const format& format_named(const char* name) {
    for (const format& f : formats) {
        if (std::strcmp(f.name, name) == 0) return f;
    }
    std::abort();
}

const stream_row stream_rows[] = {
    {"gzip", "gzip", tool({"gzip", "-c"})},
    {"gzip", "pigz, 32 KiB blocks", tool({"pigz", "-c", "-b", "32"})},
    {"gzip", "bgzip: a member each 64 KiB, an empty one last", tool({"bgzip", "-c"})},
    {"gzip", "igzip", tool({"igzip", "-c"})},
    {"gzip", "members cut in lines and at edges", concatenated},
    {"gzip", "empty members", with_empty_members},
    {"bzip2", "bzip2", tool({"bzip2", "-c"})},
    {"bzip2", "pbzip2, a stream each 100 kB", tool({"pbzip2", "-c", "-b1"})},
    {"bzip2", "lbzip2", tool({"lbzip2", "-c", "-1"})},
    {"bzip2", "streams cut in lines and at edges", concatenated},
    {"bzip2", "empty streams", with_empty_members},
    {"xz", "xz", tool({"xz", "-c"})},
    {"xz", "xz -T0, 64 KiB blocks", tool({"xz", "-c", "-T0", "--block-size=65536"})},
    {"xz", "streams cut in lines and at edges", concatenated},
    {"xz", "empty streams and padding", with_empty_members},
    {"zstd", "zstd", tool({"zstd", "-q", "-c"})},
    {"zstd", "zstd -T0", tool({"zstd", "-q", "-c", "-T0", "-B65536"})},
    {"zstd", "pzstd: a skippable frame before each", tool({"pzstd", "-q", "-c", "-p", "4"})},
    {"zstd", "frames cut in lines and at edges", concatenated},
    {"zstd", "empty frames", with_empty_members},
};

}  // namespace

// Every stream of every format, from every kind of input, through every decoder, reports
// exactly what the plain file reports, times aside.
TEST(Decode, EveryFormatAndInputReportsAsThePlainFile) {
    const std::string plain = hostile_dump(std::size_t{1200} << 10);
    const plain_run plain_fast = plain_report(plain, false);
    const plain_run plain_full = plain_report(plain, true);
    std::vector<std::string> left_out;
    for (const stream_row& row : stream_rows) {
        const format& f = format_named(row.format_name);
        if (!nqbench::decodes(f.name)) {
            left_out.push_back(std::string(row.name) + " (not built in)");
            continue;
        }
        std::optional<std::string> stream = row.make(f, plain);
        if (!stream) {
            left_out.push_back(row.name);
            continue;
        }
        const std::string path = write_temp_file(*stream);
        for (const route& via : routes_of(f)) {
            for (input in : inputs) {
                for (bool full : {false, true}) {
                    SCOPED_TRACE(std::string(f.name) + ", " + row.name + ", " + via.name + ", " +
                                 name_of(in) + (full ? ", full" : ", fast"));
                    std::string shown;
                    run_result r = run_input(path, *stream, in, full, setup_of(via), &shown);
                    expect_as_plain(r, shown, full ? plain_full : plain_fast, f, via,
                                    stream->size(), plain.size());
                }
            }
        }
    }
    for (const std::string& row : left_out) std::printf("left out: %s\n", row.c_str());
}

namespace {

#if defined(__linux__)
// A plain fgets loop over the bytes, whose reading fails after them where `fails`, as a decoder
// that stops with them does to the pass.
template <typename Result>
Result reference_over(const std::string& bytes, bool fails, Result (*pass)(std::FILE*)) {
    return reference_failing(bytes, fails ? bytes.size() : SIZE_MAX, pass);
}
#endif

// What the line source read of a file, decoded, as the probe tells it.
struct decoded_read {
    std::string bytes;
    int error = -1;
    std::string fault;
};

decoded_read probe(const std::string& path, const run_setup& setup) {
    run_result r = run_program(NQBENCH_DECODED_PROBE, {"probe", path}, setup);
    EXPECT_EQ(r.status, 0) << r.err;
    decoded_read d;
    d.bytes = r.out;
    std::vector<std::string> lines = report::lines_of(r.err);
    if (!lines.empty() && lines[0].rfind("error ", 0) == 0) d.error = std::stoi(lines[0].substr(6));
    if (lines.size() > 1 && lines[1].rfind("fault ", 0) == 0) d.fault = lines[1].substr(6);
    return d;
}

std::string summary_of(bool full, reference_counts c) {
    return full ? "完整解析: " + std::to_string(c.first) + " 成功, " + std::to_string(c.second) +
                      " 失败"
                : "快速统计: " + std::to_string(c.first) + " 行 (扫描 " + std::to_string(c.second) +
                      " 行)";
}

// Checks a run against the reference over the bytes that the decoder gave: every chunk read
// whole before the reading ended counts, and, where it ended with an error (error_line), the
// one it cut short does not; standard error holds that line, the count notes, and the
// decoder's note with the bytes it decoded.
void expect_over_decoded(const run_result& r, const std::string& shown, bool full,
                         const decoded_read& d, const std::string& error_text, const format& f,
                         std::size_t compressed) {
#if defined(__linux__)
    bool fails = d.error != 0;
    reference_counts want =
        reference_over(d.bytes, fails, full ? reference_full : reference_fast);
    expect_report(r.out, shown, full ? "完整解析" : "快速计数", summary_of(full, want), want.first);
    std::string before;
    std::optional<decode_note> note = split_note(r.err, &before);
    ASSERT_TRUE(note) << r.err;
    EXPECT_EQ(before, error_text + reference_notes(reference_over(d.bytes, fails,
                                                                  reference_origins_of),
                                                   full));
    EXPECT_EQ(note->format, f.name);
    EXPECT_EQ(note->decompressed, d.bytes.size());
    EXPECT_LE(note->compressed, compressed);
    EXPECT_EQ(r.status, 0);
#else
    (void)r, (void)shown, (void)full, (void)d, (void)error_text, (void)f, (void)compressed;
#endif
}

// A stream at fault, or not, and what its decoding must give: the plain bytes of its whole
// members at least, and no bytes but the plain ones up to `most` of them, unless a member is
// corrupt (then what the decoder makes of it is its own).
struct fault_row {
    std::string name;
    std::string bytes;
    std::vector<std::string> reasons;  // one of which the fault starts with; none: no fault
    std::size_t whole;
    std::size_t most;
    bool garbled;
};

std::string flipped(std::string s, std::size_t at) {
    s.at(at) = static_cast<char>(s.at(at) ^ 0x55);
    return s;
}

// The faults of a stream of two members, the first of which ends inside a long line: cut at
// many places (at the end of the first member it is whole), and its checks and data corrupt,
// garbage after it, a magic number and nothing after it, or something that is not the format.
std::vector<fault_row> fault_rows(const format& f, const std::string& plain, std::size_t k,
                                  const std::string& a, const std::string& b,
                                  const std::string& empty) {
    const std::string s = a + b;
    const std::size_t m = f.magic.size(), n = plain.size();
    std::vector<fault_row> rows;
    for (std::size_t cut : {m, m + 1, m + 3, std::size_t{10}, std::size_t{12}, std::size_t{20},
                            std::size_t{64}, a.size() / 2, a.size() - 9, a.size() - 4,
                            a.size() - 1}) {
        rows.push_back({"cut at " + std::to_string(cut) + " of the first member",
                        s.substr(0, cut), {truncated}, 0, k, false});
    }
    rows.push_back({"cut right after the first member", a, {}, k, k, false});
    for (std::size_t cut : {a.size() + 1, a.size() + m, a.size() + 12, a.size() + b.size() / 2,
                            s.size() - 1}) {
        rows.push_back({"cut at " + std::to_string(cut) + ", in the second member",
                        s.substr(0, cut), {truncated}, k, n, false});
    }
    rows.push_back({"only the magic number", f.magic, {truncated}, 0, 0, false});
    // Either decoder of gzip tells a header that is not gzip's.
    rows.push_back({"the magic number, then text", f.magic + "<s> <p> <o> .\n" + plain.substr(0, 5000),
                    std::strcmp(f.name, "gzip") == 0 ? std::vector<std::string>{foreign}
                                                     : std::vector<std::string>{foreign, corrupt},
                    0, 0, false});
    rows.push_back({"garbage after the stream", s + "xy", {trailing}, n, n, false});
    rows.push_back({"a line after the stream", s + "<s> <p> <o> .\n", {trailing}, n, n, false});
    // gzip's decoders both tell a header that is not gzip's after a whole member.
    rows.push_back({"the magic number and text after the stream", s + f.magic + "<s> <p> <o> .\n",
                    std::strcmp(f.name, "gzip") == 0 ? std::vector<std::string>{trailing}
                                                     : std::vector<std::string>{trailing, corrupt},
                    n, n, false});
    // xz's stream padding is zero bytes in fours.
    bool xz = std::strcmp(f.name, "xz") == 0;
    rows.push_back({"five zero bytes after the stream", s + std::string(5, '\0'),
                    {xz ? corrupt : trailing}, n, n, false});
    if (xz) rows.push_back({"stream padding", s + std::string(8, '\0'), {}, n, n, false});
    rows.push_back({"an empty member", empty, {}, 0, 0, false});
    rows.push_back({"an empty member, then garbage", empty + "garbage", {trailing}, 0, 0, false});
    // Each format's check of the first member: gzip's CRC-32, zstd's checksum, bzip2's stream
    // CRC, xz's footer CRC.
    std::size_t check = std::strcmp(f.name, "gzip") == 0   ? a.size() - 8
                        : std::strcmp(f.name, "zstd") == 0 ? a.size() - 1
                        : std::strcmp(f.name, "bzip2") == 0 ? a.size() - 2
                                                            : a.size() - 12;
    bool named_check = std::strcmp(f.name, "gzip") == 0 || std::strcmp(f.name, "zstd") == 0;
    rows.push_back({"the first member's check corrupt", flipped(s, check),
                    {named_check ? checksum : corrupt}, 0, k, false});
    if (std::strcmp(f.name, "gzip") == 0) {
        rows.push_back({"the first member's length corrupt", flipped(s, a.size() - 2), {checksum},
                        0, k, false});
    }
    rows.push_back({"the first member's data corrupt", flipped(s, a.size() / 2),
                    {corrupt, checksum}, 0, n, true});
    rows.push_back({"the second member's data corrupt", flipped(s, a.size() + b.size() / 2),
                    {corrupt, checksum}, k, n, true});
    return rows;
}

}  // namespace

// Each fault of a stream gives a line on standard error that names the format and the reason,
// and counts what was decoded before it as a failed read does: the chunk it cut short is
// dropped. A stream whole up to where it ends is no fault.
// The cases that run the binary most, one test for each format, which ctest runs side by side.
struct DecodeFormat : testing::TestWithParam<std::size_t> {
    std::span<const format> this_format() const { return {&formats[GetParam()], 1}; }
};

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat, testing::Range<std::size_t>(0, std::size(formats)),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                             return std::string(formats[param.param].name);
                         });

TEST_P(DecodeFormat, AStreamAtFaultCountsWhatWasDecodedBeforeIt) {
    SKIP_UNLESS_INJECTABLE();
    const std::string plain = hostile_dump(300000);
    const std::size_t k = member_cuts(plain)[0];  // inside a long line
    for (const format& f : this_format()) {
        if (!nqbench::decodes(f.name)) continue;
        auto a = compressed_by({f.tool, "-c"}, plain.substr(0, k));
        auto b = compressed_by({f.tool, "-c"}, plain.substr(k));
        auto empty = compressed_by({f.tool, "-c"}, "");
        if (!a || !b || !empty) {
            std::printf("left out: %s (no %s)\n", f.name, f.tool);
            continue;
        }
        for (const fault_row& row : fault_rows(f, plain, k, *a, *b, *empty)) {
            const std::string path = write_temp_file(row.bytes);
            for (const route& via : routes_of(f)) {
                SCOPED_TRACE(std::string(f.name) + ", " + row.name + ", " + via.name);
                decoded_read d = probe(path, setup_of(via));
                // Where the decoding ended, and why.
                if (row.reasons.empty()) {
                    EXPECT_EQ(d.error, 0);
                    EXPECT_EQ(d.fault, "");
                } else {
                    EXPECT_EQ(d.error, EBADMSG) << d.fault;
                    bool named = false;
                    for (const std::string& reason : row.reasons) {
                        named = named || (d.fault.rfind(reason, 0) == 0 &&
                                          (d.fault.size() == reason.size() ||
                                           d.fault.compare(reason.size(), 2, " (") == 0));
                    }
                    EXPECT_TRUE(named) << d.fault;
                }
                // What it decoded.
                EXPECT_GE(d.bytes.size(), row.whole);
                EXPECT_EQ(d.bytes.substr(0, row.whole), plain.substr(0, row.whole));
                if (!row.garbled) {
                    EXPECT_LE(d.bytes.size(), row.most);
                    EXPECT_TRUE(d.bytes == plain.substr(0, d.bytes.size()));
                }
                std::string error_text =
                    d.error != 0 ? std::string(f.name) + ": " + d.fault + "\n" : "";
                for (input in : {input::file, input::pipe}) {
                    for (bool full : {false, true}) {
                        SCOPED_TRACE(std::string(name_of(in)) + (full ? ", full" : ", fast"));
                        std::string shown;
                        run_result r = run_input(path, row.bytes, in, full, setup_of(via), &shown);
                        expect_over_decoded(r, shown, full, d, error_text, f, row.bytes.size());
                    }
                }
            }
        }
    }
}

// A read that fails under the decoder is reported as a read error, and counts what was decoded
// of the bytes before it; one that did not start (interrupted, or on a non-blocking input with
// nothing to read yet) is asked again and loses nothing; a failed wait ends the reading. Each
// row fails the reads from byte N on `times` times over, and the first wait with poll_errno
// when that is set: in the bytes the pass reads before it knows the format, and in the
// decoder's own reads after them.
TEST_P(DecodeFormat, AReadThatFailsUnderTheDecoderIsAReadError) {
    SKIP_UNLESS_INJECTABLE();
    struct row {
        int error;
        int times;
        int poll_errno;
        bool nonblocking;
        bool ends;  // with "read: " and this errno or poll's
    };
    const row rows[] = {
        {EIO, 1, 0, false, true},      {EINTR, 3, 0, false, false},
        {EAGAIN, 3, 0, true, false},   {EAGAIN, 1, EINTR, false, false},
        {EAGAIN, 1, ENOMEM, false, true},
    };
    // Statements of random literals, which no format compresses much, after the hostile shapes.
    std::string plain = hostile_dump(300000);
    std::mt19937 rng(11);
    while (plain.size() < (std::size_t{800} << 10)) {
        plain += "<s> <p> \"";
        for (int i = 0; i < 100; ++i) plain.push_back(static_cast<char>('0' + rng() % 75));
        plain += "\" .\n";
    }
    const plain_run plain_fast = plain_report(plain, false);
    const plain_run plain_full = plain_report(plain, true);
    for (const format& f : this_format()) {
        if (!nqbench::decodes(f.name)) continue;
        auto stream = compressed_by({f.tool, "-c"}, plain);
        if (!stream) continue;
        const std::string path = write_temp_file(*stream);
        ASSERT_GT(stream->size(), std::size_t{300000}) << "the decoder reads some of it itself";
        for (const route& via : routes_of(f)) {
            for (const row& k : rows) {
                for (std::size_t fail_at :
                     {f.magic.size() + 1, std::size_t{4096}, std::size_t{131072},
                      std::size_t{131073}, std::size_t{300000}, stream->size() - 1}) {
                    SCOPED_TRACE(std::string(f.name) + ", " + via.name + ", " +
                                 std::strerror(k.error) + " " + std::to_string(k.times) +
                                 " times at " + std::to_string(fail_at) + ", wait failing with " +
                                 std::to_string(k.poll_errno));
                    std::vector<std::string> settings = via.env;
                    settings.insert(settings.end(),
                                    {"NQBENCH_FAIL_READ_AT=" + std::to_string(fail_at),
                                     "NQBENCH_FAIL_ERRNO=" + std::to_string(k.error),
                                     "NQBENCH_FAIL_TIMES=" + std::to_string(k.times)});
                    if (k.poll_errno != 0) {
                        settings.push_back("NQBENCH_FAIL_POLL=" + std::to_string(k.poll_errno));
                    }
                    if (k.nonblocking) settings.emplace_back("NQBENCH_NONBLOCK=1");
                    decoded_read d;
                    if (k.ends) {
                        d = probe(path, injected(settings));
                        EXPECT_EQ(d.error, k.poll_errno != 0 ? k.poll_errno : k.error);
                        EXPECT_EQ(d.fault, "");
                        EXPECT_TRUE(d.bytes == plain.substr(0, d.bytes.size()));
                    }
                    for (input in : {input::file, input::pipe}) {
                        for (bool full : {false, true}) {
                            SCOPED_TRACE(std::string(name_of(in)) + (full ? ", full" : ", fast"));
                            std::string shown;
                            run_result r =
                                run_input(path, *stream, in, full, injected(settings), &shown);
                            if (k.ends) {
                                expect_over_decoded(r, shown, full, d,
                                                    error_line("read", d.error), f,
                                                    stream->size());
                            } else {
                                expect_as_plain(r, shown, full ? plain_full : plain_fast, f, via,
                                                stream->size(), plain.size());
                            }
                        }
                    }
                }
            }
        }
        // A stream at fault in the bytes read before a failed read: the fault is what the
        // decoder meets, and what the pass reports.
        const std::string foreign_bytes = f.magic + std::string(3000, '<');
        const std::string foreign_path = write_temp_file(foreign_bytes);
        for (const route& via : routes_of(f)) {
            SCOPED_TRACE(std::string(f.name) + ", " + via.name + ", at fault before a failed read");
            std::vector<std::string> settings = via.env;
            settings.emplace_back("NQBENCH_FAIL_READ_AT=2000");
            decoded_read d = probe(foreign_path, injected(settings));
            EXPECT_EQ(d.error, EBADMSG);
            EXPECT_NE(d.fault, "");
            for (bool full : {false, true}) {
                std::string shown;
                run_result r = run_input(foreign_path, foreign_bytes, input::file, full,
                                         injected(settings), &shown);
                expect_over_decoded(r, shown, full, d, std::string(f.name) + ": " + d.fault + "\n",
                                    f, foreign_bytes.size());
            }
        }
    }
}

// The parse time leaves out the decoder's own processor time, which the note gives: the
// process's clock reads 1 s, then 3 s; the decoder's thread clock reads 0.5 s at its end, or,
// where the pass decodes in its own reads, 0.2 s before the first decoding and 0.7 s after it
// and ever after (the input is several of the decoder's blocks, so that it decodes more than once).
TEST(Decode, TheParseTimeLeavesOutTheDecodersTime) {
    SKIP_UNLESS_INJECTABLE();
    const std::string plain = hostile_dump(800000);
    auto stream = compressed_by({"gzip", "-c"}, plain);
    if (!stream || !nqbench::decodes("gzip")) GTEST_SKIP() << "no gzip";
    const std::string path = write_temp_file(*stream);
    const std::string plain_path = write_temp_file(plain);
    struct row {
        const char* what;
        std::string path;
        std::vector<std::string> env;
        const char* time;         // the parse time's line
        const char* decode_time;  // the note's, or null for no note
    };
    const row rows[] = {
        {"a decoder thread", path, {"NQBENCH_THREAD_CLOCK=500000"}, "1500.00", "500.00"},
        {"no thread", path, {"NQBENCH_THREAD_CLOCK=200000 700000", "NQBENCH_FAIL_THREAD=1"},
         "1500.00", "500.00"},
        {"a decoder that took longer than the process", path, {"NQBENCH_THREAD_CLOCK=2500000"},
         "0.00", "2500.00"},
        {"a plain file", plain_path, {"NQBENCH_THREAD_CLOCK=500000"}, "2000.00", nullptr},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> settings = k.env;
        settings.emplace_back("NQBENCH_CLOCK=1000000 3000000");
        run_result r = run_nqbench({"nqbench", k.path, "full"}, injected(settings));
        std::vector<std::string> lines = report::lines_of(r.out);
        ASSERT_GE(lines.size(), 6u) << r.out;
        EXPECT_EQ(lines[5], std::string("  解析时间: ") + k.time + " ms");
        std::size_t at = r.err.find(", 解压时间 ");
        if (k.decode_time == nullptr) {
            EXPECT_EQ(at, std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.substr(at, std::strlen(", 解压时间 ") + std::strlen(k.decode_time) + 3),
                      std::string(", 解压时间 ") + k.decode_time + " ms")
                << r.err;
        }
    }
}

// A stream that decodes to a thousand times its size and more, a gigabyte and more, runs in the
// memory of any stream of its format, and within a few MiB of a plain file's: the decoder fills
// its ring of blocks only as the pass empties it.
TEST(Decode, ADecompressionBombRunsInFixedMemory) {
    // The binary's run and its own peak, which the last line of standard error gives.
    // (AddressSanitizer's quarantine of freed memory left out: it would keep the state of each
    // bzip2 stream, freed at its end, resident.)
    auto run_measured = [](const std::string& path) {
        run_setup setup;
        setup.env = {"ASAN_OPTIONS=quarantine_size_mb=0"};
        run_result r = run_program(NQBENCH_PEAK_RUN, {"peak", NQBENCH_BINARY, path}, setup);
        std::size_t at = r.err.rfind("peak_kib ");
        EXPECT_NE(at, std::string::npos) << r.err;
        if (at == std::string::npos) return r;
        r.peak_kib = std::stol(r.err.substr(at + 9));
        r.err.erase(at);
        return r;
    };
    const std::string small = write_temp_file(hostile_dump(100000));
    run_result plain = run_measured(small);
    struct bomb {
        const char* format;
        std::vector<std::string> command;
        std::size_t member;  // zero bytes a member
        std::size_t members;
    };
    // bzip2 of zeros, some 40 bytes a member: a kilobyte for a GiB.
    const bomb bombs[] = {
        {"bzip2", {"bzip2", "-c", "-9"}, std::size_t{32} << 20, 32},
        {"zstd", {"zstd", "-q", "-c", "-1"}, std::size_t{32} << 20, 128},
        {"gzip", {"gzip", "-c", "-9"}, std::size_t{32} << 20, 32},
    };
    for (const bomb& b : bombs) {
        if (!nqbench::decodes(b.format)) continue;
        auto member = compressed_by(b.command, std::string(b.member, '\0'));
        if (!member) continue;
        std::string bytes;
        for (std::size_t i = 0; i < b.members; ++i) bytes += *member;
        const std::string path = write_temp_file(bytes);
        const std::string one = write_temp_file(*member);
        const std::uint64_t decoded = std::uint64_t{b.member} * b.members;
        SCOPED_TRACE(std::string(b.format) + ": " + std::to_string(bytes.size()) + " bytes for " +
                     std::to_string(decoded));
        run_result r = run_measured(path);
        run_result once = run_measured(one);
        // One line of zero bytes, in chunks of 4095.
        expect_report(r.out, path, "快速计数",
                      "快速统计: 0 行 (扫描 " + std::to_string((decoded + 4094) / 4095) + " 行)",
                      0);
        std::string before;
        std::optional<decode_note> note = split_note(r.err, &before);
        ASSERT_TRUE(note) << r.err;
        EXPECT_EQ(note->decompressed, decoded);
        EXPECT_LE(r.peak_kib, once.peak_kib + 1024) << "one member: " << once.peak_kib << " KiB";
        EXPECT_LE(r.peak_kib, plain.peak_kib + 6 * 1024) << "plain: " << plain.peak_kib << " KiB";
        std::printf("%s: %zu bytes decoded to %llu: %ld KiB at most, %ld for one member, %ld plain\n",
                    b.format, bytes.size(), static_cast<unsigned long long>(decoded), r.peak_kib,
                    once.peak_kib, plain.peak_kib);
    }
}

// No memory for the decoder's own mapping (the pass's is mapped first): the input reads as one
// whose first read failed.
TEST(Decode, NoMemoryForTheDecoderFailsTheFirstRead) {
    SKIP_UNLESS_INJECTABLE();
    for (const format& f : formats) {
        if (!nqbench::decodes(f.name)) continue;
        auto stream = compressed_by({f.tool, "-c"}, read_file(NQBENCH_SAMPLE));
        if (!stream) continue;
        const std::string path = write_temp_file(*stream);
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (full ? ", full" : ", fast"));
            std::vector<std::string> argv = {"nqbench", path};
            if (full) argv.emplace_back("full");
            run_result r =
                run_nqbench(argv, injected({"NQBENCH_FAIL_MMAP=1", "NQBENCH_FAIL_MMAP_SKIP=1"}));
            expect_report(r.out, path, full ? "完整解析" : "快速计数",
                          full ? "完整解析: 0 成功, 0 失败" : "快速统计: 0 行 (扫描 0 行)", 0);
            EXPECT_EQ(r.err, error_line("read", ENOMEM));
            EXPECT_EQ(r.status, 0);
        }
    }
}

// Under a 64 KiB stack limit, which a thread started with the default attributes takes for its
// stack too, every decoder runs on its thread as on any other.
TEST(Decode, RunsUnderA64KibStackLimit) {
    const std::string plain = hostile_dump(400000);
    const plain_run plain_fast = plain_report(plain, false);
    const plain_run plain_full = plain_report(plain, true);
    run_setup small_stack;
    small_stack.stack_kib = 64;
    for (const format& f : formats) {
        if (!nqbench::decodes(f.name)) continue;
        auto stream = compressed_by({f.tool, "-c"}, plain);
        if (!stream) continue;
        const std::string path = write_temp_file(*stream);
        for (const route& via : routes_of(f)) {
            if (!via.env.empty()) continue;  // the preloaded library is not the point here
            for (bool full : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (full ? ", full" : ", fast"));
                std::string shown;
                run_result r = run_input(path, *stream, input::file, full, small_stack, &shown);
                expect_as_plain(r, shown, full ? plain_full : plain_fast, f, via, stream->size(),
                                plain.size());
            }
        }
    }
}

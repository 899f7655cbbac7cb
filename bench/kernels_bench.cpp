// Throughput of each kernel and each pass over generated N-Quads, in bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/dispatch.h"
#include "generate.h"
#include "parse/parse.h"
#include "parse/scan.h"
#include "passes/chunks.h"
#include "passes/kernels.h"
#include "passes/passes.h"

using namespace nqbench;

namespace {

// A few MiB of lines with slack after them, as the kernels expect of their storage.
const std::string& sample_text() {
    static const std::string text = [] {
        std::string s;
        nqgen::rng r{0x9E3779B97F4A7C15ULL};
        nqgen::append_lines(&s, std::size_t{4} << 20, &r);
        return s;
    }();
    return text;
}

std::vector<char> padded_sample() {
    const std::string& s = sample_text();
    std::vector<char> bytes(s.begin(), s.end());
    bytes.resize(s.size() + storage_slack, '\0');
    return bytes;
}

// The same lines, each zero-terminated and cut as a pass would hand them over, with the padding
// of the padded scans after the last.
const std::vector<char>& terminated_lines() {
    static const std::vector<char> lines = [] {
        std::vector<char> out;
        const std::string& s = sample_text();
        for (std::size_t at = 0; at < s.size();) {
            std::size_t lf = s.find('\n', at);
            std::size_t end = lf == std::string::npos ? s.size() : lf;
            std::size_t len = std::min<std::size_t>(end - at, chunk_limit);
            out.insert(out.end(), s.begin() + static_cast<long>(at),
                       s.begin() + static_cast<long>(at + len));
            out.push_back('\0');
            at += len + (len == end - at);
        }
        out.resize(out.size() + read_padding, '\0');
        return out;
    }();
    return lines;
}

bool runs(simd_level level) { return runs_level(level); }

// The fast count's rule as a byte loop a chunk: the reference that the maps replace.
void scan_chunks_bytewise(benchmark::State& state) {
    std::vector<char> bytes = padded_sample();
    std::size_t size = sample_text().size();
    long_line_record cuts{};
    for (auto _ : state) {
        unsigned counted = 0;
        for (std::size_t at = 0; at < size;) {
            std::size_t window = std::min(size - at, chunk_limit);
            chunk_scan s = scan_chunk_bytewise(bytes.data() + at, window);
            counted += s.marks.markers > 2 && s.marks.full_stops > 0;
            at += cut_chunk(bytes.data() + at, window, s.brk, {true, false}, &cuts, 1).size;
        }
        benchmark::DoNotOptimize(counted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

// Marks the blocks of the sample, as the fast pass does while it walks them.
void map_storage_marks(benchmark::State& state, simd_level level) {
    if (!runs(level)) return state.SkipWithError("not supported by this processor");
    std::vector<char> bytes = padded_sample();
    std::size_t blocks = sample_text().size() / 64;
    std::vector<mark_block> map(64);
    for (auto _ : state) {
        for (std::size_t w = 0; w + 64 <= blocks; w += 64) {
            map_marks(bytes.data() + w * 64, 64, map.data(), level);
            benchmark::DoNotOptimize(map[0].breaks);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(blocks / 64 * 64 * 64));
}

void map_line_breaks(benchmark::State& state, simd_level level) {
    if (!runs(level)) return state.SkipWithError("not supported by this processor");
    std::vector<char> bytes = padded_sample();
    std::size_t size = sample_text().size() / line_storage_size * line_storage_size;
    auto map = std::make_unique<break_map>();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (std::size_t base = 0; base < size; base += line_storage_size) {
            map_lines(bytes.data() + base, line_storage_size, map.get(), level);
            for (std::size_t at = 0; at < line_storage_size; ++lines)
                at = next_break(map.get(), at) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

// The scans from the start of each line to its first delimiter.
template <const char* (*scan)(const char*)>
void scan_terms(benchmark::State& state) {
    const std::vector<char>& lines = terminated_lines();
    const char* end = lines.data() + lines.size() - read_padding;
    for (auto _ : state) {
        for (const char* p = lines.data(); p < end;) {
            p = scan(p) + 1;
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size() - read_padding));
}

// A level's scans, out of line (level_scans), as its file builds them for its processors.
void scan_terms_of(benchmark::State& state, simd_level level,
                   const char* (*level_scans::*scan)(const char*)) {
    if (!runs(level)) return state.SkipWithError("not supported by this processor");
    const char* (*level_scan)(const char*) = entry_for(level).scans.*scan;
    const std::vector<char>& lines = terminated_lines();
    const char* end = lines.data() + lines.size() - read_padding;
    for (auto _ : state) {
        for (const char* p = lines.data(); p < end;) {
            p = level_scan(p) + 1;
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size() - read_padding));
}

// Every line through a statement parser: the public one, which reads nothing past each
// line's terminator, or the padded one.
void parse_lines(benchmark::State& state, int (*parse)(const char*, quad*)) {
    const std::vector<char>& lines = terminated_lines();
    const char* end = lines.data() + lines.size() - read_padding;
    for (auto _ : state) {
        long ok = 0;
        quad q;
        for (const char* p = lines.data(); p < end; p += std::strlen(p) + 1) {
            q = quad{nullptr, nullptr, nullptr, nullptr, 0};
            ok += parse(p, &q);
        }
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size() - read_padding));
}

// Statements whose graph is an IRI of 3,000 bytes, or (`in_graph` false) the same bytes after
// a short graph, where nothing reads them but the line walk: the full parse reads the graph to
// its end, so it takes the longer over the first, though both count the same.
template <bool in_graph>
const std::string& long_graph_lines() {
    static const std::string text = [] {
        const std::string name = "http://example.org/graph/" + std::string(2975, 'g');
        std::string s;
        for (int i = 0; s.size() < (std::size_t{4} << 20); ++i) {
            s += "<http://example.org/s" + std::to_string(i) + "> <http://example.org/p> \"v\" ";
            s += in_graph ? "<" + name + "> .\n" : "<g> . #" + name + ">\n";
        }
        return s;
    }();
    return text;
}

// The passes read a file of the sample, or of other lines.
void run_pass(benchmark::State& state, std::int64_t (*pass)(const char*),
              const std::string& (*text)() = sample_text) {
    char path[] = "/tmp/nqbench-bench-XXXXXX";
    int fd = mkstemp(path);
    const std::string& s = text();
    if (fd < 0 || write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
        return state.SkipWithError("cannot write the sample file");
    }
    close(fd);
    // The summary lines go to /dev/null for the timed runs only: the report shares the stream.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (auto _ : state) benchmark::DoNotOptimize(pass(path));
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    unlink(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.size()));
}

}  // namespace

BENCHMARK(scan_chunks_bytewise);
BENCHMARK(scan_terms<scan_iri_end_bytewise>);
BENCHMARK(scan_terms<scan_label_bytewise>);
BENCHMARK(scan_terms<scan_string_end_bytewise>);
BENCHMARK(scan_terms<scan_exact<1>>)->Name("scan_terms<scan_exact iri end>");
BENCHMARK(scan_terms<scan_exact<2>>)->Name("scan_terms<scan_exact label>");
BENCHMARK(scan_terms<scan_exact<4>>)->Name("scan_terms<scan_exact string end>");
BENCHMARK_CAPTURE(parse_lines, public, parse_line);
BENCHMARK_CAPTURE(parse_lines, padded, parse_line_padded);
BENCHMARK_CAPTURE(run_pass, fast, parse_file_fast);
BENCHMARK_CAPTURE(run_pass, full, parse_file_full);
BENCHMARK_CAPTURE(run_pass, full_long_graph, parse_file_full, long_graph_lines<true>);
BENCHMARK_CAPTURE(run_pass, full_long_graph_as_comment, parse_file_full, long_graph_lines<false>);

// The kernels and scans of every level of this build (level_table), each named after its level.
int main(int argc, char** argv) {
    for (const level_entry* e : level_table()) {
        std::string level = level_name(e->level);
        simd_level l = e->level;
        benchmark::RegisterBenchmark(("map_storage_marks/" + level).c_str(), map_storage_marks, l);
        benchmark::RegisterBenchmark(("map_line_breaks/" + level).c_str(), map_line_breaks, l);
        const std::pair<const char*, const char* (*level_scans::*)(const char*)> scans[] = {
            {"iri_end", &level_scans::iri_end},
            {"label_end", &level_scans::label_end},
            {"string_end", &level_scans::string_end}};
        for (const auto& [name, scan] : scans) {
            benchmark::RegisterBenchmark(("scan_terms/" + level + "/" + name).c_str(),
                                         scan_terms_of, l, scan);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// nqbench: times one pass over an N-Quads file in processor time and reports the rate.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "driver/advice.h"
#include "driver/output.h"
#include "driver/pass_report.h"
#include "passes/passes.h"

namespace {

// What the run's pass found besides its count.
struct pass_outcome {
    std::int64_t count;       // the statements, or -1 when the file failed to open
    const char* compression;  // see fast_tally
    nqbench::count_origins origins;
    nqbench::decode_record decoding;
};

nqbench::count_origins origins_of(const nqbench::long_line_record& r) {
    return {r.count, r.count + r.cuts, r.first, 0, 0, 0};
}

// The passes as the command line runs them, with what the tally found besides its count.
pass_outcome run_fast(const char* path) {
    nqbench::write_level_note();
    nqbench::fast_tally t = nqbench::tally_file_fast(path);
    std::int64_t count = nqbench::write_fast_summary(t);
    return {count, count < 0 ? nullptr : t.compression, origins_of(t.long_lines), t.decoding};
}

pass_outcome run_full(const char* path) {
    nqbench::write_level_note();
    nqbench::full_tally t = nqbench::tally_file_full(path);
    std::int64_t count = nqbench::write_full_summary(t);
    nqbench::count_origins origins = origins_of(t.long_lines);
    origins.failed = t.failed;
    origins.continuations_failed = t.continuations_failed;
    origins.first_failed_line = t.first_failed_line;
    return {count, count < 0 ? nullptr : t.compression, origins, t.decoding};
}

// A report that never reached its reader is a failed run: standard output closed, or a full
// disk, says so on standard error and in the exit status.
int check_output(int status) {
    bool failed_before = std::ferror(stdout) != 0;
    if (std::fflush(stdout) != 0 || failed_before) {
        std::perror("write");
        return 1;
    }
    return status;
}

bool is_mode_word(const char* word) {
    return std::strcmp(word, "fast") == 0 || std::strcmp(word, "full") == 0;
}

bool opens(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Slips that the report alone would not explain go to standard error, which the report does
// not share: a mode word that runs the fast count without asking for it...
void note_mode_word(const char* word) {
    if (is_mode_word(word)) return;
    std::fprintf(stderr, "注意: 模式 \"%s\" 既不是 fast 也不是 full, 运行的是快速计数\n", word);
}

// ...and, when the path could not be opened, the words that the user may have meant: the
// version or the usage asked for, a path written after the mode word, or standard input asked
// for by the "-" of other tools.
void note_unopened_path(const char* program, const char* path, const char* next) {
    if (std::strcmp(path, "--version") == 0) return nqbench::write_version(stderr);
    if (std::strcmp(path, "--help") == 0 || std::strcmp(path, "-h") == 0) {
        return nqbench::write_usage(stderr, program);
    }
    if (is_mode_word(path) && next != nullptr && opens(next)) {
        std::fprintf(stderr, "注意: \"%s\" 是模式, 不是文件; 文件写在模式之前, 例如: ", path);
        nqbench::write_path_word(stderr, program);
        std::fputc(' ', stderr);
        nqbench::write_path_word(stderr, next);
        std::fprintf(stderr, " %s\n", path);
        return;
    }
    if (next != nullptr && is_mode_word(path)) note_mode_word(next);
    if (path[0] != '-') return;
    std::fprintf(stderr, "Usage: %s <nquads-file> [fast|full]\n", program);
    std::fputs("  标准输入请写作 /dev/stdin, 例如: ... | ", stderr);
    nqbench::write_path_word(stderr, program);
    std::fputs(" /dev/stdin\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "nqbench";
    if (argc < 2) {
        nqbench::write_usage(stdout, program);
        return check_output(1);
    }
    const char* path = argv[1];
    const char* next = argc > 2 ? argv[2] : nullptr;
    bool full = next != nullptr && std::strcmp(next, "full") == 0;
    // A path that is a mode word may be the words swapped: told after the run, when it shows.
    if (next != nullptr && !is_mode_word(path)) note_mode_word(next);

    std::printf("文件: %s\n", path);
    std::printf("模式: %s\n", full ? "完整解析" : "快速计数");

    // The pass's open, reads, close and its summary line all fall inside the interval.
    std::int64_t t0 = nqbench::read_processor_clock();
    pass_outcome run = full ? run_full(path) : run_fast(path);
    std::int64_t t1 = nqbench::read_processor_clock();
    std::int64_t ticks = t1 - t0;
    if (run.decoding.format != nullptr) {
        // A decoder's time, on a thread of its own, is not the parse's.
        auto decoder_ticks = static_cast<std::int64_t>(
            static_cast<double>(run.decoding.cpu_ns) * nqbench::processor_ticks_per_second / 1e9);
        ticks = ticks > decoder_ticks ? ticks - decoder_ticks : 0;
    }
    nqbench::write_result(
        stdout, static_cast<double>(ticks) * 1000.0 / nqbench::processor_ticks_per_second,
        run.count);
    // What the counts of a readable input are made of; a compressed one has its own advice.
    if (run.count >= 0 && run.compression == nullptr) {
        nqbench::write_count_notes(stderr, run.origins);
    }
    nqbench::write_decode_note(stderr, run.decoding);
    if (run.compression != nullptr) {
        nqbench::advice_context context{program, path, full ? " full" : "", std::getenv("PATH"),
                                        std::getenv("TMPDIR")};
        nqbench::write_compression_advice(stderr, context, run.compression);
    }
    if (run.count < 0) {
        note_unopened_path(program, path, next);
    } else if (next != nullptr && is_mode_word(path)) {
        note_mode_word(next);
    }
    return check_output(0);
}

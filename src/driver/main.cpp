// nqbench: times one pass over an N-Quads file in processor time and reports the rate.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "clock.h"
#include "passes/passes.h"

namespace {

const char usage_line[] = "Usage: %s <nquads-file> [fast|full]\n";

void write_usage(const char* program) {
    std::printf(usage_line, program);
    std::puts("  fast: 快速计数（默认）");
    std::puts("  full: 完整解析");
}

void write_result(double elapsed_ms, std::int64_t count) {
    std::puts("\n结果:");
    std::printf("  解析时间: %.2f ms\n", elapsed_ms);
    std::printf("  三元组数: %" PRId64 "\n", count);
    if (elapsed_ms > 0 && count > 0) {
        std::printf("  每秒处理: %.0f\n", static_cast<double>(count) / elapsed_ms * 1000.0);
        std::printf("  每个耗时: %.4f ms\n", elapsed_ms / static_cast<double>(count));
    }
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

// Slips that the report alone would not explain go to standard error, which the report does
// not share: a mode word that runs the fast count without asking for it...
void note_mode_word(const char* word) {
    if (std::strcmp(word, "fast") == 0 || std::strcmp(word, "full") == 0) return;
    std::fprintf(stderr, "注意: 模式 \"%s\" 既不是 fast 也不是 full, 运行的是快速计数\n", word);
}

// ...and, when the path could not be opened, one that looks like an option or like the "-" that
// other tools read standard input by.
void note_option_like_path(const char* program, const char* path) {
    if (path[0] != '-') return;
    std::fprintf(stderr, usage_line, program);
    std::fputs("  标准输入请写作 /dev/stdin, 例如: ... | nqbench /dev/stdin\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "nqbench";
    if (argc < 2) {
        write_usage(program);
        return check_output(1);
    }
    const char* path = argv[1];
    bool full = argc > 2 && std::strcmp(argv[2], "full") == 0;
    if (argc > 2) note_mode_word(argv[2]);

    std::printf("文件: %s\n", path);
    std::printf("模式: %s\n", full ? "完整解析" : "快速计数");

    // The pass's open, reads, close and its summary line all fall inside the interval.
    std::int64_t t0 = nqbench::read_processor_clock();
    std::int64_t count = full ? nqbench::parse_file_full(path) : nqbench::parse_file_fast(path);
    std::int64_t t1 = nqbench::read_processor_clock();
    write_result(static_cast<double>(t1 - t0) * 1000.0 / nqbench::processor_ticks_per_second,
                 count);
    if (count < 0) note_option_like_path(program, path);
    return check_output(0);
}

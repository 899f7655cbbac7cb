/*
 * Formats the driver's reports onto a stream that the caller passes in. The functions share no
 * state and do not call one another, so the order of the blocks is the caller's to keep.
 */
#include "output.h"

#include <cinttypes>
#include <initializer_list>

#include "common/levels.h"

namespace nqbench {

void write_usage(std::FILE* out, const char* program) {
    std::fprintf(out, "Usage: %s <nquads-file> [fast|full]\n", program);
    std::fputs("  fast: 快速计数（默认）\n", out);
    std::fputs("  full: 完整解析\n", out);
}

void write_result(std::FILE* out, double elapsed_ms, std::int64_t count) {
    std::fputs("\n结果:\n", out);
    std::fprintf(out, "  解析时间: %.2f ms\n", elapsed_ms);
    std::fprintf(out, "  三元组数: %" PRId64 "\n", count);
    // Both values are divisors below. For 1,000,000 statements in 500 ms this prints 2000000 per
    // second and 0.0005 ms each.
    if (elapsed_ms > 0 && count > 0) {
        std::fprintf(out, "  每秒处理: %.0f\n", static_cast<double>(count) / elapsed_ms * 1000.0);
        std::fprintf(out, "  每个耗时: %.4f ms\n", elapsed_ms / static_cast<double>(count));
    }
}

void write_count_notes(std::FILE* out, const count_origins& o) {
    if (o.long_lines > 0) {
        std::fprintf(out,
                     "注意: 有 %" PRId64 " 行超过 4095 字节 (含换行符), 共分成 %" PRId64
                     " 段读取, 每段单独计数; 第一处在第 %" PRId64 " 行\n",
                     o.long_lines, o.long_line_chunks, o.first_long_line);
    }
    // Equal counts mean that no line failed by itself: 3 of 3 comes here, while 2 of 5 takes the
    // next branch and reports the other 3 as failed lines.
    if (o.continuations_failed > 0 && o.continuations_failed == o.failed) {
        std::fprintf(out,
                     "注意: 这 %" PRId64
                     " 个失败%s是长行按 4095 字节分段后的后续段, 文件中没有解析失败的语句\n",
                     o.failed, o.failed > 1 ? "都" : "");
    } else if (o.continuations_failed > 0) {
        std::fprintf(out,
                     "注意: %" PRId64 " 个失败中有 %" PRId64
                     " 个是长行按 4095 字节分段后的后续段, 另外 %" PRId64 " 个是解析失败的行\n",
                     o.failed, o.continuations_failed, o.failed - o.continuations_failed);
    }
    if (o.first_failed_line > 0) {
        std::fprintf(out, "注意: 第一个解析失败的行是第 %" PRId64 " 行\n", o.first_failed_line);
    }
}

void write_decode_note(std::FILE* out, const decode_record& decoding) {
    if (decoding.format == nullptr) return;
    double ms = static_cast<double>(decoding.cpu_ns) / 1e6;
    std::fprintf(out, "解压: %s, 解码器 %s, 解压时间 %.2f ms", decoding.format, decoding.decoder,
                 ms);
    // A zero time would be a divisor, so the rate is dropped. Otherwise 50,000,000 bytes in 100 ms
    // give 500 MB/s, a megabyte being 10^6 bytes.
    if (decoding.cpu_ns > 0) {
        std::fprintf(out, " (%.0f MB/s)",
                     static_cast<double>(decoding.decompressed) / ms / 1000.0);
    }
    std::fprintf(out,
                 ", 压缩数据 %" PRIu64 " 字节, 解压后 %" PRIu64 " 字节; 解析时间不含解压时间\n",
                 decoding.compressed, decoding.decompressed);
}

// The # operator does not expand its operand, so NQBENCH_TEXT expands it first; used directly,
// this would yield the macro's name instead of its number.
#define NQBENCH_TEXT_OF(x) #x
#define NQBENCH_TEXT(x) NQBENCH_TEXT_OF(x)

void write_version(std::FILE* out) {
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be tested for first.
    const char* compiler = "clang " NQBENCH_TEXT(__clang_major__) "." NQBENCH_TEXT(
        __clang_minor__) "." NQBENCH_TEXT(__clang_patchlevel__);
#elif defined(__GNUC__)
    const char* compiler = "g++ " __VERSION__;
#else
    const char* compiler = "unknown";
#endif
    std::fprintf(out, "nqbench %s\n", NQBENCH_VERSION);
    std::fprintf(out, "编译器: %s\n", compiler);
    std::fprintf(out, "代码路径: %s\n", running_level_name());
    std::fputs("解压:", out);
    // Emptied once a format is listed, so it ends the line only when none is.
    const char* none = " 无";
    for (const char* format : {"gzip", "bzip2", "xz", "zstd"}) {
        if (!decodes(format)) continue;
        std::fprintf(out, " %s", format);
        none = "";
    }
    std::fprintf(out, "%s\n", none);
}

}  // namespace nqbench

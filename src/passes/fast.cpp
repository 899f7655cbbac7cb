#include <cstdint>
#include <cstdio>

#include "kernels.h"
#include "line_source.h"
#include "passes.h"

std::int64_t parse_file_fast(const char* path) {
    char storage[line_storage_size];
    line_source src;
    if (open_lines(&src, path, storage, sizeof storage) == 0) return -1;

    std::int64_t scanned = 0;
    std::int64_t counted = 0;
    line_chunk chunk;
    while (read_chunk(&src, &chunk) != 0) {
        ++scanned;
        const char* p = skip_blanks(chunk.text);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        mark_counts c = count_marks(p, static_cast<std::size_t>(chunk.text + chunk.length - p));
        counted += c.markers > 2 && c.stops > 0;
    }
    close_lines(&src);

    std::printf("快速统计: %ld 行 (扫描 %ld 行)\n", static_cast<long>(counted),
                static_cast<long>(scanned));
    return counted;
}

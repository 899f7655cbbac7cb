#include <cstdint>
#include <cstdio>

#include "../parse/parse.h"
#include "line_source.h"
#include "passes.h"

namespace {

bool is_line_end(unsigned b) { return b == '\n' || b == '\r'; }

// Cuts trailing LF and CR bytes, never the chunk's first byte.
void trim_line_end(char* text, std::size_t length) {
    for (std::size_t i = length; i > 1 && is_line_end(byte_at(text + i - 1)); --i) {
        text[i - 1] = 0;
    }
}

}  // namespace

std::int64_t parse_file_full(const char* path) {
    char storage[line_storage_size + storage_slack];
    break_map breaks;
    line_source src;
    if (open_lines(&src, path, storage, sizeof storage, &breaks) == 0) return -1;

    std::int64_t succeeded = 0;
    std::int64_t failed = 0;
    quad q;
    line_chunk chunk;
    while (read_chunk(&src, &chunk) != 0) {
        trim_line_end(chunk.text, chunk.length);
        const char* p = skip_blanks(chunk.text);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        q = quad{nullptr, nullptr, nullptr, nullptr, 0};
        if (parse_line(chunk.text, &q) != 0) {
            ++succeeded;
        } else {
            ++failed;
        }
    }
    close_lines(&src);

    std::printf("完整解析: %ld 成功, %ld 失败\n", static_cast<long>(succeeded),
                static_cast<long>(failed));
    return succeeded;
}

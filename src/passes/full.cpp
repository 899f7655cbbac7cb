#include <cstdint>
#include <cstdio>

#include "../parse/parse.h"
#include "../parse/reader.h"
#include "line_source.h"
#include "passes.h"

namespace {

bool is_line_end(unsigned b) { return b == '\n' || b == '\r'; }

// Cuts the LF and CR bytes before `end`, never the text's first byte.
void trim_line_end(char* text, char* end) {
    for (; end > text + 1 && is_line_end(byte_at(end - 1)); --end) end[-1] = 0;
}

struct full_tally {
    std::int64_t succeeded;
    std::int64_t failed;
};

// The pass measures splitting each line into its terms, so the quad it fills must be filled:
// the compiler is told that it is read, lest it drop the reads whose results go unused.
inline void keep(const quad* q) { __asm__ volatile("" : : "m"(*q)); }

// Parses a trimmed, zero-terminated chunk that is not blank or a comment, with the parser
// that `parse` names.
template <int (*parse)(const char*, quad*)>
inline void parse_text(const char* text, full_tally* t) {
    const char* p = skip_blanks(text);
    if (byte_at(p) == 0 || byte_at(p) == '#') return;
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse(text, &q);
    keep(&q);
    if (found != 0) {
        ++t->succeeded;
    } else {
        ++t->failed;
    }
}

// Parses the lines from src->next on that end at an LF in the storage within the chunk
// limit, as most do: the chunk is the line, and its LF, trimmed away, is its terminator, so
// nothing past it is written over. Anything else is left to read_chunk.
template <int (*parse)(const char*, quad*)>
inline void parse_whole_lines(line_source* src, full_tally* t) {
    restore_held_byte(src);
    char* storage = src->storage;
    auto at = static_cast<std::size_t>(src->next - storage);
    auto stop = static_cast<std::size_t>(src->filled - storage);
    // Before the first refill nothing is read, nor mapped.
    while (at < stop) {
        std::size_t lf = next_break(src->breaks, at);
        if (lf >= stop || lf - at >= chunk_limit || byte_at(storage + lf) != '\n') break;
        // A chunk of one LF keeps it, and is blank.
        if (lf > at) {
            storage[lf] = 0;
            trim_line_end(storage + at, storage + lf);
            parse_text<parse>(storage + at, t);
        }
        at = lf + 1;
    }
    src->next = storage + at;
}

#if defined(__x86_64__)
// Every line in the storage has storage_slack bytes after it, enough for the scans that
// need not look for a page's end.
static_assert(storage_slack >= padded_reach);

// With the AVX2 term reader and the whole loop inlined into one function: the parser's
// stores of term positions, which the pass never reads, then go too.
NQ_AVX2 __attribute__((flatten)) void parse_whole_lines_avx2(line_source* src, full_tally* t) {
    parse_whole_lines<parse_line_with<padded_avx2_scans>>(src, t);
}
#endif

}  // namespace

std::int64_t parse_file_full(const char* path) {
    char storage[line_storage_size + storage_slack];
    break_map breaks;
    line_source src;
    if (open_lines(&src, path, storage, sizeof storage, &breaks) == 0) return -1;

#if defined(__x86_64__)
    const bool avx2 = has_avx2_scans();
#endif
    full_tally t{0, 0};
    line_chunk chunk;
    for (;;) {
#if defined(__x86_64__)
        if (avx2) {
            parse_whole_lines_avx2(&src, &t);
        } else {
            parse_whole_lines<parse_line>(&src, &t);
        }
#else
        parse_whole_lines<parse_line>(&src, &t);
#endif
        if (read_chunk(&src, &chunk) == 0) break;
        trim_line_end(chunk.text, chunk.text + chunk.length);
        parse_text<parse_line>(chunk.text, &t);
    }
    close_lines(&src);

    std::printf("完整解析: %ld 成功, %ld 失败\n", static_cast<long>(t.succeeded),
                static_cast<long>(t.failed));
    return t.succeeded;
}

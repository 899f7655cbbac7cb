#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "../parse/parse.h"
#include "../parse/reader.h"
#include "line_source.h"
#include "passes.h"

namespace nqbench {

namespace {

bool is_line_end(unsigned b) { return b == '\n' || b == '\r'; }

// Cuts the LF and CR bytes before `end`, never the text's first byte.
void trim_line_end(char* text, char* end) {
    for (; end > text + 1 && is_line_end(byte_at(end - 1)); --end) end[-1] = 0;
}

// The pass measures splitting each line into its terms, so the quad it fills must be filled:
// the compiler is told that it is read, lest it drop the reads whose results go unused.
inline void keep(const quad* q) { __asm__ volatile("" : : "m"(*q)); }

inline void count(full_tally* t, int found) {
    t->succeeded += found;
    t->failed += 1 - found;
}

// Parses a trimmed, zero-terminated chunk of the storage unless it is blank or a comment.
// The storage's slack follows every chunk, so the padded scans may read past its end.
template <typename Scans>
void parse_text(const char* text, full_tally* t) {
    const char* p = skip_blanks(text);
    if (byte_at(p) == 0 || byte_at(p) == '#') return;
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line_with<Scans>(text, &q);
    keep(&q);
    count(t, found);
}

// Whether the chunk at `at` of the storage is a whole line: one that ends at an LF in the bytes
// read, within the chunk limit. If so, stores where the LF is.
inline bool whole_line(const line_source* src, std::size_t at, std::size_t* lf) {
    auto stop = static_cast<std::size_t>(src->filled - src->storage);
    if (at >= stop) return false;  // no bytes are left, nor a map before the first refill
    *lf = next_break(src->breaks, at);
    return *lf < stop && *lf - at < chunk_limit && byte_at(src->storage + *lf) == '\n';
}

// Terminates the whole line at `at`, its LF at `lf`, and trims it; returns it when it is to be
// parsed, null when it is blank or a comment. A chunk of one LF keeps it, and is blank.
inline const char* line_to_parse(char* storage, std::size_t at, std::size_t lf) {
    if (lf == at) return nullptr;
    storage[lf] = 0;
    trim_line_end(storage + at, storage + lf);
    const char* p = skip_blanks(storage + at);
    return byte_at(p) == 0 || byte_at(p) == '#' ? nullptr : storage + at;
}

// Parses the lines from src->next on that are whole lines, as most are, two at a time where it
// can: the chunk is the line, and its LF, trimmed away, is its terminator, so nothing past it
// is written over. Anything else is left to read_chunk.
template <typename Scans>
inline void parse_whole_lines(line_source* src, full_tally* t) {
    restore_held_byte(src);
    char* storage = src->storage;
    auto at = static_cast<std::size_t>(src->next - storage);
    std::size_t lf = 0;
    while (whole_line(src, at, &lf)) {
        const char* a = line_to_parse(storage, at, lf);
        at = lf + 1;
        if (a == nullptr) continue;
        const char* b = nullptr;
        while (b == nullptr && whole_line(src, at, &lf)) {
            b = line_to_parse(storage, at, lf);
            at = lf + 1;
        }
        quad qa{nullptr, nullptr, nullptr, nullptr, 0};
        quad qb{nullptr, nullptr, nullptr, nullptr, 0};
        if (b != nullptr) {
            int found[2];
            parse_two_lines_with<Scans>(a, b, &qa, &qb, found);
            keep(&qa);
            keep(&qb);
            count(t, found[0]);
            count(t, found[1]);
        } else {
            int found = parse_line_with<Scans>(a, &qa);
            keep(&qa);
            count(t, found);
        }
    }
    src->next = storage + at;
}

// Every line in the storage has storage_slack bytes after it, enough for the padded scans.
static_assert(storage_slack >= padded_reach);

#if defined(__x86_64__)
// The AVX2 term reader, with each loop inlined into one function.
NQBENCH_AVX2 __attribute__((flatten)) void parse_whole_lines_avx2(line_source* src, full_tally* t) {
    parse_whole_lines<padded_avx2_scans>(src, t);
}
NQBENCH_AVX2 __attribute__((flatten)) void parse_text_avx2(const char* text, full_tally* t) {
    parse_text<padded_avx2_scans>(text, t);
}
#endif

// Reads every chunk of the file: the whole lines straight from the storage, the rest, as
// read_chunk hands them out, one at a time.
template <void (*parse_whole)(line_source*, full_tally*),
          void (*parse_chunk)(const char*, full_tally*)>
void tally_lines(line_source* src, full_tally* t) {
    line_chunk chunk{nullptr, 0};
    for (;;) {
        parse_whole(src, t);
        if (read_chunk(src, &chunk) == 0) break;
        trim_line_end(chunk.text, chunk.text + chunk.length);
        parse_chunk(chunk.text, t);
    }
}

}  // namespace

full_tally tally_file_full(const char* path) {
    return tally_over_file<full_tally>(path, true, [](line_source* src, full_tally* t) {
#if defined(__x86_64__)
        if (has_avx2_scans()) return tally_lines<parse_whole_lines_avx2, parse_text_avx2>(src, t);
#endif
        tally_lines<parse_whole_lines<padded_baseline_scans>, parse_text<padded_baseline_scans>>(
            src, t);
    });
}

std::int64_t parse_file_full(const char* path) {
    full_tally t = tally_file_full(path);
    if (!write_pass_errors(path, t.open_error, t.read_error, t.compression, " full")) return -1;
    std::printf("完整解析: %" PRId64 " 成功, %" PRId64 " 失败\n", t.succeeded, t.failed);
    return t.succeeded;
}

}  // namespace nqbench

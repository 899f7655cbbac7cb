// The passes as their rules read, one fgets call and one byte loop a chunk: the reference that
// the tests and the fuzzers hold the fast implementations to.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "parse/parse.h"

using nqbench::byte_at;
using nqbench::quad;
using nqbench::skip_blanks;

// What a pass can see of each chunk of a file: its text, up to the first zero byte.
inline std::vector<std::string> reference_chunks(const char* path) {
    std::vector<std::string> texts;
    std::FILE* f = std::fopen(path, "r");
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f) != nullptr) texts.emplace_back(buf);
    std::fclose(f);
    return texts;
}

struct reference_counts {
    std::int64_t first;   // counted, or succeeded
    std::int64_t second;  // scanned, or failed
};

inline reference_counts reference_fast(std::FILE* in) {
    reference_counts r{0, 0};
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in) != nullptr) {
        ++r.second;
        const char* p = skip_blanks(buf);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        unsigned markers = 0, stops = 0;
        for (; byte_at(p) != 0; ++p) {
            markers += byte_at(p) == '<' || (byte_at(p) == '_' && byte_at(p + 1) == ':');
            stops += byte_at(p) == '.';
        }
        r.first += markers > 2 && stops > 0;
    }
    return r;
}

// The full pass's judgment of one chunk, trimmed in place: 1 when it yields a statement, 0 when
// it does not, -1 when it is blank or a comment.
inline int reference_full_chunk(char* buf) {
    std::size_t n = std::strlen(buf);
    while (n > 1 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
    const char* p = skip_blanks(buf);
    if (byte_at(p) == 0 || byte_at(p) == '#') return -1;
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    return nqbench::parse_line(buf, &q) != 0 ? 1 : 0;
}

inline reference_counts reference_full(std::FILE* in) {
    reference_counts r{0, 0};
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in) != nullptr) {
        int found = reference_full_chunk(buf);
        if (found == 1) ++r.first;
        if (found == 0) ++r.second;
    }
    return r;
}

// Where the counts come from: the lines of which fgets hands out more than one chunk, the first
// of them and their chunks; the full pass's failures, those that are such a line's second chunk
// or a later one, and the first line of which a chunk before its second yields no statement.
// Line numbers count from 1; 0 is none.
struct reference_origins {
    std::int64_t long_lines;
    std::int64_t first_long_line;
    std::int64_t first_failed_line;
    std::int64_t long_line_chunks;
    std::int64_t failed;
    std::int64_t continuations_failed;
};

inline reference_origins reference_origins_of(std::FILE* in) {
    reference_origins r{0, 0, 0, 0, 0, 0};
    char buf[4096];
    std::int64_t line = 0;
    std::int64_t chunks = 0;  // of the line
    bool line_goes_on = false;
    for (;;) {
        // Zeros after what fgets stores, so that an LF in the buffer is the chunk's own.
        std::memset(buf, 0, sizeof buf);
        if (std::fgets(buf, sizeof buf, in) == nullptr) break;
        if (!line_goes_on) {
            ++line;
            chunks = 0;
        }
        if (++chunks == 2 && r.long_lines++ == 0) r.first_long_line = line;
        if (chunks >= 2) r.long_line_chunks += chunks == 2 ? 2 : 1;
        line_goes_on = std::memchr(buf, '\n', sizeof buf - 1) == nullptr;
        if (reference_full_chunk(buf) != 0) continue;
        ++r.failed;
        if (chunks >= 2) {
            ++r.continuations_failed;
        } else if (r.first_failed_line == 0) {
            r.first_failed_line = line;
        }
    }
    return r;
}

// What the driver writes on standard error after a pass of that file, standard error's other
// texts aside.
inline std::string reference_notes(const reference_origins& r, bool full) {
    std::string notes;
    if (r.long_lines > 0) {
        notes += "注意: 有 " + std::to_string(r.long_lines) +
                 " 行超过 4095 字节 (含换行符), 共分成 " + std::to_string(r.long_line_chunks) +
                 " 段读取, 每段单独计数; 第一处在第 " + std::to_string(r.first_long_line) + " 行\n";
    }
    if (full && r.continuations_failed > 0) {
        const std::string rest = "是长行按 4095 字节分段后的后续段";
        if (r.continuations_failed == r.failed) {
            notes += "注意: 这 " + std::to_string(r.failed) + " 个失败" +
                     (r.failed > 1 ? "都" : "") + rest + ", 文件中没有解析失败的语句\n";
        } else {
            notes += "注意: " + std::to_string(r.failed) + " 个失败中有 " +
                     std::to_string(r.continuations_failed) + " 个" + rest + ", 另外 " +
                     std::to_string(r.failed - r.continuations_failed) + " 个是解析失败的行\n";
        }
    }
    if (full && r.first_failed_line > 0) {
        notes += "注意: 第一个解析失败的行是第 " + std::to_string(r.first_failed_line) + " 行\n";
    }
    return notes;
}

// A reference pass over the file at path.
template <typename Result>
inline Result reference_of(const std::string& path, Result (*pass)(std::FILE*)) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    Result r = pass(f);
    std::fclose(f);
    return r;
}

#if defined(__linux__)
// A read function for fopencookie: the bytes up to fail_at, then EIO, as a disk that fails
// there (or a decoder that stops there) does to the pass.
struct failing_input {
    const std::string* bytes;
    std::size_t at;
    std::size_t fail_at;
};

inline ssize_t read_failing(void* cookie, char* buf, std::size_t size) {
    auto* in = static_cast<failing_input*>(cookie);
    if (in->at >= in->fail_at) {
        errno = EIO;
        return -1;
    }
    std::size_t n = std::min({size, in->fail_at - in->at, in->bytes->size() - in->at});
    std::copy_n(in->bytes->data() + in->at, n, buf);
    in->at += n;
    return static_cast<ssize_t>(n);
}

// A reference pass over the bytes, whose read fails at fail_at (never, past their end).
template <typename Result>
inline Result reference_failing(const std::string& bytes, std::size_t fail_at,
                                Result (*pass)(std::FILE*)) {
    failing_input in{&bytes, 0, fail_at};
    std::FILE* f =
        fopencookie(&in, "r", cookie_io_functions_t{read_failing, nullptr, nullptr, nullptr});
    Result r = pass(f);
    std::fclose(f);
    return r;
}
#endif

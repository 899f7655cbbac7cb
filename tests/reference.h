// The passes as their rules read, one fgets call and one byte loop a chunk: the reference that
// the tests and the fuzzers hold the fast implementations to.
#pragma once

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

inline reference_counts reference_full(std::FILE* in) {
    reference_counts r{0, 0};
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in) != nullptr) {
        std::size_t n = std::strlen(buf);
        while (n > 1 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
        const char* p = skip_blanks(buf);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        quad q{nullptr, nullptr, nullptr, nullptr, 0};
        if (nqbench::parse_line(buf, &q) != 0) {
            ++r.first;
        } else {
            ++r.second;
        }
    }
    return r;
}

// A reference pass over the file at path.
inline reference_counts reference_of(const std::string& path,
                                     reference_counts (*pass)(std::FILE*)) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    reference_counts r = pass(f);
    std::fclose(f);
    return r;
}

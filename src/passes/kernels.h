// The byte scans of the file passes. Each works on n bytes at p that the caller's storage
// follows with at least storage_slack readable bytes.
#pragma once

#include <cstddef>

#include "../common/bytes.h"

// Index of the first LF or zero byte in p[0, n), or n.
inline std::size_t find_line_break_scalar(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && byte_at(p + i) != '\n' && byte_at(p + i) != 0) ++i;
    return i;
}

struct mark_counts {
    unsigned markers;  // '<' bytes, and '_' bytes followed by ':'
    unsigned stops;    // '.' bytes
};

// Counts over p[0, n); p[n] is read as the byte after a final '_' and must be the terminator.
inline mark_counts count_marks_scalar(const char* p, std::size_t n) {
    mark_counts c{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        unsigned b = byte_at(p + i);
        c.markers += b == '<' || (b == '_' && byte_at(p + i + 1) == ':');
        c.stops += b == '.';
    }
    return c;
}

std::size_t find_line_break(const char* p, std::size_t n);
mark_counts count_marks(const char* p, std::size_t n);

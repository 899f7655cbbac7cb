// The two passes over an N-Quads file. Each opens the file with fopen, reads it line chunk by
// line chunk, writes its summary line to standard output and returns its count, or -1 when the
// file fails to open ("fopen: reason" on standard error). A read error ends the pass early with
// "read: reason" on standard error; the counts so far are still written and returned. Each pass
// keeps its buffer (and the full parse its break map) on the stack, at most about 160 KiB, and
// allocates nothing.
#pragma once

#include <cstdint>

// Counts the chunks that look like statements: more than two of '<' and "_:", and a '.'.
std::int64_t parse_file_fast(const char* path);

// Splits every line that is not blank or a comment into its terms and counts the lines that
// yield a statement.
std::int64_t parse_file_full(const char* path);

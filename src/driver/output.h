// The driver's texts: the usage, the result block and the version, each written to the stream
// it is given.
#pragma once

#include <cstdint>
#include <cstdio>

#include "passes/decode.h"

namespace nqbench {

// The usage text, with the program named as it was invoked.
void write_usage(std::FILE* out, const char* program);

// The result block after a pass: an empty line, "结果:", the time and the count, then the rate
// and the time per statement when both the time and the count are above zero.
void write_result(std::FILE* out, double elapsed_ms, std::int64_t count);

// Where a pass's counts come from, when it shows. Line numbers count from 1; 0 says there is
// none.
struct count_origins {
    std::int64_t long_lines;        // lines read as several chunks, each counted as a line
    std::int64_t long_line_chunks;  // the chunks that they made
    std::int64_t first_long_line;
    // After the full parse (else 0): the chunks that yielded no statement; of them, those that
    // continue a line cut at the chunk limit; and the first line that failed otherwise.
    std::int64_t failed;
    std::int64_t continuations_failed;
    std::int64_t first_failed_line;
};

// Writes the notes of what the counts are made of: how many lines were read as several chunks,
// into how many, and the first of them; how many of the failures are the rest of those lines,
// saying so when all are; and the first line that failed otherwise.
void write_count_notes(std::FILE* out, const count_origins& o);

// What decoded a compressed input, after the report: the format, the decoder and its own
// processor time (which the parse time leaves out) and throughput, and the input's size
// compressed and decoded. Nothing for a plain input.
void write_decode_note(std::FILE* out, const decode_record& decoding);

// The version, the compiler that built the program, and the code path this processor runs.
void write_version(std::FILE* out);

}  // namespace nqbench

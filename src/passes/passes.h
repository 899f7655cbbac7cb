// The two passes over an N-Quads file. Each opens the file with fopen, reads it line chunk by
// line chunk as fgets into a 4096-byte buffer would hand them out, and counts.
//
// The tally_ calls return both counts and what stopped the pass early, and write nothing. The
// parse_file_ calls print as the command line's passes do, and are written beside the rest of
// its report (src/driver/pass_report.cpp): they write the summary line to standard output and
// return the count, or -1 when the file fails to open ("fopen: reason" on standard error). A
// read error ends a pass as fgets would meet it: every chunk read whole before it counts, the
// one it cut short does not, and "read: reason" goes to standard error before the summary line.
// So, before it, does a note when the build is fixed to a level that this processor does not
// run. A gzip, bzip2, xz or zstd input is read decoded, on a thread of the decoder's own
// (decode.h), where the build decodes its format: the counts are those of the decoded bytes, a
// stream at fault ends the pass as a failed read does ("gzip: reason"), and the tally says
// which decoder ran and its processor time, which the pass's leaves out. A format that the
// build does not decode is left to the caller, told by the tally.
//
// A pass keeps its buffers in a mapping of its own (about 160 KiB, released when it returns),
// so it runs on a small thread stack, and passes may run at once on several threads.
#pragma once

#include <cstdint>

#include "../common/levels.h"
#include "decode.h"

namespace nqbench {

// The lines that a pass read as several chunks, kept where a chunk is cut at the chunk limit.
// Line numbers count the file's lines from 1. A chunk cut at the limit is taken to be followed
// by another of its line until the pass ends; the pass then takes back the last chunk's cut
// when no chunk came after it.
struct long_line_record {
    std::int64_t count;         // lines read as several chunks
    std::int64_t first;         // the first one's line number, or 0
    std::int64_t cuts;          // chunks cut at the limit that another chunk followed
    std::int64_t cut_resumes;   // the number (from 1) of the chunk after the last cut, or 0
    bool last_cut_starts_line;  // the last chunk cut at the limit was its line's first
};

// The fast count's tally. open_error is also set when the pass's buffer could not be mapped,
// which fails the pass as an fopen that runs out of memory does.
struct fast_tally {
    std::int64_t counted;  // chunks that look like statements
    std::int64_t scanned;  // all chunks, blank and comment lines included
    int open_error;        // errno of the failed open, or 0; then nothing was read
    // errno of the read that ended the pass early, or 0; EBADMSG when the decoder of a
    // compressed input found the stream at fault (decoding.fault says why)
    int read_error;
    // "gzip", "bzip2", "xz" or "zstd" when the input starts with that format's magic number and
    // this build does not decode it, which makes the counts meaningless; else null.
    const char* compression;
    decode_record decoding;  // what decoded a compressed input, and its time; zero for a plain one
    simd_level level;  // the level whose kernels ran
    long_line_record long_lines;
};

// The full parse's tally, likewise.
struct full_tally {
    std::int64_t succeeded;  // lines that yielded a statement
    std::int64_t failed;     // lines, neither blank nor comments, that did not
    int open_error;
    int read_error;
    const char* compression;
    decode_record decoding;
    simd_level level;
    long_line_record long_lines;
    std::int64_t passed_over;  // chunks that are blank or comments
    // Of the failed, the chunks that continue a line cut at the chunk limit, mostly the rest of
    // a long statement whose first chunk yielded it.
    std::int64_t continuations_failed;
    // The line number of the first line whose chunk failed, such continuations aside, or 0.
    std::int64_t first_failed_line;
};

// The tally_ calls run the kernels of running_level(), or those of the level given, where this
// processor runs it (runs_level), else those of the best level it runs.

// Counts the chunks that look like statements: more than two of '<' and "_:", and a '.'.
fast_tally tally_file_fast(const char* path);
fast_tally tally_file_fast(const char* path, simd_level level);
std::int64_t parse_file_fast(const char* path);

// Splits every line that is not blank or a comment into its terms and counts the lines that
// yield a statement.
full_tally tally_file_full(const char* path);
full_tally tally_file_full(const char* path, simd_level level);
std::int64_t parse_file_full(const char* path);

}  // namespace nqbench

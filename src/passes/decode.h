// Compressed input read in-process: a gzip, bzip2, xz or zstd stream decoded with the library
// made for its format, so that the pass reads the decoded bytes as it would read a file's and the
// decoder's processor time stays out of the pass's: gzip and zstd on a thread of their own, which
// keeps its own time; bzip2 and xz, many times slower than the pass, in the pass's thread, each
// call of the library timed apart.
//
// Memory is fixed whatever the stream's size or ratio: the decoded bytes pass through a ring of
// blocks, and the decoder fills one only when the pass has emptied it (or, in the pass's thread,
// straight into the pass's storage).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nqbench {

// What the decoding of an input did, for the pass's tally. All zero for a plain input.
struct decode_record {
    const char* format;          // "gzip", "bzip2", "xz" or "zstd"; null for a plain input
    const char* decoder;         // the library that decoded it, with its version
    std::int64_t cpu_ns;         // the decoder's own processor time
    std::uint64_t compressed;    // bytes of the input read
    std::uint64_t decompressed;  // bytes decoded
    // Why the stream could not be decoded to its end (a corrupt, truncated or foreign stream),
    // as "reason"; empty when it could, or when a read of the input failed instead.
    char fault[120];
};

// The compression format whose magic number p[0, n) starts with: "gzip", "bzip2", "xz" or
// "zstd"; null for any other bytes.
const char* compression_of(const char* p, std::size_t n);

// Whether this build decodes the format ("gzip", "bzip2", "xz" or "zstd").
bool decodes(const char* format);

// The decoding of one input; its state is the decoder's own (decode.cpp).
struct decode_stream;

// Starts decoding `format` (which decodes() must accept) from the descriptor fd, whose first n
// bytes were read into head already. When `read_error` is not 0, the input's reading had failed
// with it just after those bytes: the decoder meets it there. Returns 0 and *out, or the errno
// that kept it from starting (no memory).
int start_decoding(decode_stream** out, int fd, const char* format, const char* head,
                   std::size_t n, int read_error);

// As read(2), over the decoded bytes: copies up to room bytes into dst and returns how many;
// 0 at the end of the stream; -1 when the bytes decoded so far are all read and the stream
// cannot be decoded further, with errno set to that of the input's read that failed, or to
// EBADMSG when the stream itself is at fault (the record's fault says why).
long read_decoded(decode_stream* s, char* dst, std::size_t room);

// Stops the decoder, fills in the record and releases the stream.
void end_decoding(decode_stream* s, decode_record* record);

}  // namespace nqbench

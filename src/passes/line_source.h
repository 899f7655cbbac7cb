// Hands out a file's line chunks in place, exactly as fgets into a 4096-byte buffer would
// return them: at most 4095 bytes, up to and including the LF, a longer line as several chunks,
// the last line with or without its LF. The file is read in large blocks into the caller's
// storage; each chunk is zero-terminated in place, and a zero byte inside a line ends the
// chunk's text while the next chunk starts after the line's LF, as with fgets.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr std::size_t chunk_limit = 4095;

// Bytes past the data that the kernels may read (and ignore), plus the in-place terminator.
inline constexpr std::size_t storage_slack = 64;

// Storage size that suits both passes; see bench/ for how it was chosen.
inline constexpr std::size_t line_storage_size = std::size_t{128} << 10;

struct line_source {
    std::FILE* file;
    char* storage;
    char* storage_end;  // reads fill up to here; storage_slack bytes follow
    char* next;         // first byte of the next chunk
    char* filled;       // end of the bytes read so far
    char* held;         // where the last terminator was written over the next chunk, or null
    char held_byte;     // the byte that terminator replaced
    int at_end;         // no more bytes will be read
    int error;          // errno of a failed read, or 0
};

// One chunk: text[length] is zero and length is strlen(text).
struct line_chunk {
    char* text;
    std::size_t length;
};

// Opens path with fopen(path, "r") over size bytes of storage (at least
// chunk_limit + storage_slack + 1). On failure writes "fopen: reason" to standard error and
// returns 0.
int open_lines(line_source* src, const char* path, char* storage, std::size_t size);

// Stores the next chunk in *chunk and returns 1, or returns 0 at end of input or on a read error.
int read_chunk(line_source* src, line_chunk* chunk);

// Closes the file; writes "read: reason" to standard error when a read failed.
void close_lines(line_source* src);

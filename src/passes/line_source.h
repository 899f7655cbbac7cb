// Hands out a file's line chunks in place, exactly as fgets into a 4096-byte buffer would
// return them: at most 4095 bytes, up to and including the LF, a longer line as several chunks,
// the last line with or without its LF. The file is read in large blocks into the caller's
// storage, and each block's line breaks are mapped once, so that finding where a chunk ends
// takes no scan. A zero byte inside a line ends the chunk's text, while the next chunk starts
// after the line's LF, as with fgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kernels.h"

struct line_source {
    std::FILE* file;
    char* storage;
    char* storage_end;  // reads fill up to here; storage_slack bytes follow
    char* next;         // first byte of the next chunk
    char* filled;       // end of the bytes read so far
    break_map* breaks;  // where the LF and zero bytes of the storage are, or null
    char* held;         // where the last terminator was written over the next chunk
    char held_byte;     // the byte that terminator replaced
    int at_end;         // no more bytes will be read
    int error;          // errno of a failed read, or 0
    simd_level level;   // which kernels scan the bytes
};

// One chunk: text[length] is zero and length is strlen(text).
struct line_chunk {
    char* text;
    std::size_t length;
};

// Opens path with fopen(path, "r") over `size` bytes of storage, size at least
// chunk_limit + storage_slack + 1 and at most line_storage_size + storage_slack, and a break
// map, which a caller that maps the storage its own way leaves null. On failure writes
// "fopen: reason" to standard error and returns 0.
int open_lines(line_source* src, const char* path, char* storage, std::size_t size,
               break_map* breaks);

// Moves the unread tail to the front of the storage and reads behind it until `want` bytes
// are unread (want at most the storage's size less storage_slack) or the input ends.
void fill_storage(line_source* src, std::size_t want);

// Fills the storage until a whole chunk is there or the input ends, and maps its breaks.
void refill_lines(line_source* src);

// Finds the next chunk, stores where it starts and its extent, and moves past it. The chunk
// is not terminated. Returns 0 at end of input or after a read error.
inline int next_chunk(line_source* src, char** start, chunk_extent* extent) {
    if (static_cast<std::size_t>(src->filled - src->next) < chunk_limit && src->at_end == 0) {
        refill_lines(src);
    }
    // A read error loses the line it cut short, as with fgets.
    if (src->error != 0 || src->next == src->filled) return 0;

    std::size_t avail = static_cast<std::size_t>(src->filled - src->next);
    std::size_t window = avail < chunk_limit ? avail : chunk_limit;
    auto at = static_cast<std::size_t>(src->next - src->storage);
    std::size_t brk = next_break(src->breaks, at) - at;
    *extent = extent_at(src->next, window, brk < window ? brk : window);
    *start = src->next;
    src->next += extent->size;
    return 1;
}

// Puts back the byte that the last chunk's terminator stands over.
inline void restore_held_byte(line_source* src) {
    if (src->held != nullptr) {
        *src->held = src->held_byte;
        src->held = nullptr;
    }
}

// Stores the next chunk, zero-terminated in place, and returns 1; or returns 0 at end of input
// or after a read error. The terminator stands over the next chunk's first byte until the
// next call.
inline int read_chunk(line_source* src, line_chunk* chunk) {
    restore_held_byte(src);
    char* start = nullptr;
    chunk_extent e{0, 0};
    if (next_chunk(src, &start, &e) == 0) return 0;
    if (e.length == e.size) {
        src->held = start + e.size;
        src->held_byte = *src->held;
        *src->held = 0;
    }
    *chunk = line_chunk{start, e.length};
    return 1;
}

// Closes the file; writes "read: reason" to standard error when a read failed.
void close_lines(line_source* src);

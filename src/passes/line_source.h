// Hands out a file's line chunks in place, exactly as fgets into a 4096-byte buffer would
// return them: at most 4095 bytes, up to and including the LF, a longer line as several chunks,
// the last line with or without its LF. The file is read in large blocks into the caller's
// storage, and each block's line breaks are mapped once, so that finding where a chunk ends
// takes no scan (for a caller that gives no map, the C library's scans find it as each chunk is
// handed out). A zero byte inside a line ends the chunk's text, while the next chunk starts
// after the line's LF, as with fgets. When a read fails, the chunks of the bytes read before it
// are handed out up to the one that the failure cut short, which is dropped, as with fgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "chunks.h"
#include "decode.h"
#include "passes.h"
#include "storage.h"

namespace nqbench {

// Reads ask for multiples of this many bytes.
inline constexpr std::size_t read_unit = 4096;

struct line_source {
    std::FILE* file;
    char* storage;
    char* storage_end;        // reads fill up to here; storage_slack bytes follow
    char* next;               // first byte of the next chunk
    char* filled;             // end of the bytes read so far
    break_map* breaks;        // where the LF and zero bytes of the storage are, or null
    char* held;               // where the last terminator was written over the next chunk
    char held_byte;           // the byte that terminator replaced
    int at_end;               // no more bytes will be read
    int error;                // errno of the read that failed, or 0
    simd_level level;         // which kernels scan the bytes
    const char* compression;  // see compression_of, once the first bytes are in; else null
    int started;              // the first bytes are in
    decode_stream* decoding;  // the decoder of a compressed input, or null
    decode_record decoded;    // what it did, once the file is closed
};

// One chunk: text[length] is zero and length is strlen(text).
struct line_chunk {
    char* text;
    std::size_t length;
    std::size_t
        size;  // bytes taken from the input: length, or more where a zero byte ends the text
};

// Opens path with fopen(path, "r") over `size` bytes of zeroed storage (so that the kernels'
// reads past the data never meet undefined bytes; a fresh mapping is zero), size at least
// chunk_limit + storage_slack + 1 and at most line_storage_size + storage_slack, and a break
// map, which a caller that maps the storage its own way leaves null. Returns 0, or the errno
// of the failed fopen. Writes nothing.
int open_lines(line_source* src, const char* path, char* storage, std::size_t size,
               break_map* breaks);

// Moves the unread tail to the front of the storage and reads behind it until `want` bytes
// are unread (want at most the storage's size less storage_slack) or the input ends. Reads
// ask for whole multiples of read_unit bytes wherever the room allows, as some pseudo-files
// insist. A read that could not start, interrupted or on a non-blocking input with nothing to
// read yet, is asked again once the input can be read. An input that starts with the magic
// number of a format that this build decodes is read decoded from then on (decode.h).
void fill_storage(line_source* src, std::size_t want);

// Fills the storage until a whole chunk is there or the input ends, and maps its breaks where it
// has a map. The byte after the bytes read is made a zero byte, a break, so that the first break
// from anywhere in the bytes read lies within them or just after them, never in the stale bytes.
void refill_lines(line_source* src);

// How the input of src stands.
NQBENCH_INLINE input_end input_end_of(const line_source* src) {
    return {src->at_end != 0, src->error != 0};
}

// Finds the next chunk, the pass's chunk number `chunk`, stores where it starts and its extent
// (cut_chunk, which records its cut in r), and moves past it; refills the storage first where no
// chunk can be cut yet. The chunk is not terminated. Returns 0 at end of input, or at the chunk
// that a read error cut short.
inline int next_chunk(line_source* src, char** start, chunk_extent* extent, long_line_record* r,
                      std::int64_t chunk) {
    auto avail = static_cast<std::size_t>(src->filled - src->next);
    if (src->at_end == 0 && chunk_most(avail, input_end_of(src)) == 0) {
        refill_lines(src);
        avail = static_cast<std::size_t>(src->filled - src->next);
    }
    const input_end in = input_end_of(src);
    auto at = static_cast<std::size_t>(src->next - src->storage);
    std::size_t brk = src->breaks != nullptr
                          ? next_break(src->breaks, at) - at
                          : find_line_break_libc(src->next, chunk_most(avail, in));
    *extent = cut_chunk(src->next, avail, brk, in, r, chunk);
    if (extent->size == 0) return 0;
    *start = src->next;
    src->next += extent->size;
    return 1;
}

// Puts back the byte that the last chunk's terminator stands over.
NQBENCH_INLINE void restore_held_byte(line_source* src) {
    if (src->held != nullptr) {
        *src->held = src->held_byte;
        src->held = nullptr;
    }
}

// Stores the next chunk, the pass's chunk number `number`, zero-terminated in place, and returns
// 1, its cut at the limit recorded in r; or returns 0 at end of input or after a read error. The
// terminator stands over the next chunk's first byte until the next call.
inline int read_chunk(line_source* src, line_chunk* chunk, long_line_record* r,
                      std::int64_t number) {
    restore_held_byte(src);
    char* start = nullptr;
    chunk_extent e{0, 0};
    if (next_chunk(src, &start, &e, r, number) == 0) return 0;
    if (e.length == e.size) {
        src->held = start + e.size;
        src->held_byte = *src->held;
        *src->held = 0;
    }
    *chunk = line_chunk{start, e.length, e.size};
    return 1;
}

// Closes the file, and ends its decoding into src->decoded. src->error still tells whether a
// read failed: EBADMSG when the decoder found the stream at fault.
void close_lines(line_source* src);

// The storage that a pass reads into.
inline constexpr std::size_t pass_storage_size = line_storage_size + storage_slack;

// A pass's storage and break map, in one anonymous mapping of its own: off the stack, so that
// a pass runs on a small thread stack, and the pass's alone, so that passes may run at once.
struct pass_memory {
    char* storage;       // pass_storage_size bytes
    break_map* breaks;   // null when not asked for
    std::size_t mapped;  // bytes mapped
};

// Maps the memory of one pass, with a break map or without. Returns 0, or the errno of the
// failed mapping.
int map_pass_memory(pass_memory* m, bool maps_breaks);
void unmap_pass_memory(pass_memory* m);

// Runs walk(&src, &tally) over the file at path, read into memory of the pass's own, and
// returns the tally with the errno of a failed mapping or open (then walk does not run), the
// errno of a failed read, and the input's compression filled in.
template <typename Tally, typename Walk>
Tally tally_over_file(const char* path, bool maps_breaks, Walk walk) {
    Tally t{};
    pass_memory m;
    t.open_error = map_pass_memory(&m, maps_breaks);
    if (t.open_error != 0) return t;
    line_source src;
    t.open_error = open_lines(&src, path, m.storage, pass_storage_size, m.breaks);
    if (t.open_error == 0) {
        walk(&src, &t);
        close_lines(&src);
        t.read_error = src.error;
        t.compression = src.compression;
        t.decoding = src.decoded;
    }
    unmap_pass_memory(&m);
    return t;
}

}  // namespace nqbench

// The chunk rule, for both passes: where a chunk that starts at a given byte ends, as fgets into a
// 4096-byte buffer would hand it out, which chunk is dropped, and the record of the lines that the
// chunk limit cuts. The walks find most chunks' ends from their bit masks: a whole line
// (is_whole_line) is handed out with no more ado. Every other chunk (one that may reach the
// limit, holds a zero byte, runs to the end of the bytes read or of the input, or follows a failed
// read) goes through cut_chunk, which alone decides its extent, drops it or records its cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bytes.h"
#include "passes.h"
#include "storage.h"

namespace nqbench {

// Whether the bytes from `start` up to `end` fit in one chunk.
NQBENCH_INLINE bool within_chunk_limit(std::size_t start, std::size_t end) {
    return end <= start + chunk_limit;
}

// Whether the chunk at `start` of p, whose first LF or zero byte is at `brk`, is a whole line:
// that byte is an LF, and the line with it fits in a chunk. The bytes read end in a zero byte
// (refill_lines), so a line that runs to their end is never whole, whatever follows.
NQBENCH_INLINE bool is_whole_line(const char* p, std::size_t start, std::size_t brk) {
    return within_chunk_limit(start, brk + 1) && byte_at(p + brk) == '\n';
}

// Where a chunk ends.
struct chunk_extent {
    std::size_t size;    // bytes taken from the input: up to and including the LF, or the most
    std::size_t length;  // bytes of its text: the same, or fewer when a zero byte comes first
};

// How the input stands: whether no more bytes will be read, and whether a failed read ended it.
struct input_end {
    bool ended;
    bool failed;
};

// The most bytes that a chunk may take, given the `avail` bytes read from its start on: the
// chunk limit, or all of them where the input ends sooner; 0 where it cannot be cut yet (fewer
// than a chunk's most are read, and more will be) or nothing is left.
NQBENCH_INLINE std::size_t chunk_most(std::size_t avail, input_end in) {
    if (avail >= chunk_limit) return chunk_limit;
    return in.ended ? avail : 0;
}

// Records that the pass's chunk number `chunk` (from 1) was cut at the chunk limit. A chunk
// that follows a cut continues its line, which is then one of several chunks.
NQBENCH_INLINE void record_cut(long_line_record* r, std::int64_t chunk) {
    bool starts_line = r->cut_resumes != chunk;
    if (starts_line && r->count++ == 0) r->first = chunk - r->cuts;
    r->cuts += 1;
    r->cut_resumes = chunk + 1;
    r->last_cut_starts_line = starts_line;
}

// Cuts the chunk at p, the pass's chunk number `chunk`, given the `avail` bytes read from it on
// and `brk`, the index of its first LF or zero byte (any index at or past its most where none
// comes within it), or of its first LF for a caller that needs no text's end. Returns its extent,
// its cut at the limit recorded in r; or a size of 0 where no chunk is handed out: none can be
// cut yet (chunk_most), the input has ended, or the chunk is the one that a failed read cut
// short, neither ending at its LF nor filling the limit, which fgets drops.
NQBENCH_INLINE chunk_extent cut_chunk(const char* p, std::size_t avail, std::size_t brk,
                                      input_end in, long_line_record* r, std::int64_t chunk) {
    const std::size_t most = chunk_most(avail, in);
    if (most == 0) return {0, 0};
    if (brk < most) {
        // Mostly a whole line, which needs nothing more.
        if (byte_at(p + brk) == '\n') return {brk + 1, brk + 1};
        // A zero byte ends the text, while the chunk runs on to the LF.
        const auto* lf = static_cast<const char*>(std::memchr(p + brk, '\n', most - brk));
        if (lf != nullptr) return {static_cast<std::size_t>(lf - p) + 1, brk};
    }
    // The chunk takes its most, with no LF: the limit cuts its line, or the input ends there.
    if (most == chunk_limit) {
        record_cut(r, chunk);
    } else if (in.failed) {
        return {0, 0};
    }
    return {most, brk < most ? brk : most};
}

// The line number of the pass's chunk number `chunk`, the cuts before it recorded.
NQBENCH_INLINE std::int64_t line_of_chunk(const long_line_record& r, std::int64_t chunk) {
    return chunk - r.cuts;
}

// Once the pass has handed out `chunks` chunks in all: takes back the last cut when no chunk
// followed it (the input ended there, or a failed read cut the next one short).
NQBENCH_INLINE void finish_long_lines(long_line_record* r, std::int64_t chunks) {
    if (r->cut_resumes != chunks + 1) return;
    r->cuts -= 1;
    if (r->last_cut_starts_line && --r->count == 0) r->first = 0;
}

}  // namespace nqbench

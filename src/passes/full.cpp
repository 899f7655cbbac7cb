#include <cstdint>
#include <cstring>

#include "../common/dispatch.h"
#include "full_lines.h"

namespace nqbench {

namespace {

// A chunk's terminator is at most the byte just past the data, the slack's first: the padded
// scans read padded_scan_reach bytes past it.
static_assert(1 + padded_scan_reach <= storage_slack);

// The chunks that the pass has handed out so far.
std::int64_t chunks_of(const full_tally& t) { return t.succeeded + t.failed + t.passed_over; }

// Finds the first failed line among the whole lines that the walk took from storage offset `at`
// on, the pass's `chunk` chunks before them, and records its line number. Where the pass maps
// the breaks, they lie terminated and trimmed in place, each up to the break where its LF stood;
// else as they were read, and each is terminated at its LF while it is read, its CRs left before
// it as blanks. The reader parses each again.
void find_first_failure(line_source* src, std::size_t at, std::int64_t chunk, full_tally* t) {
    const auto end = static_cast<std::size_t>(src->next - src->storage);
    for (; at < end; ++chunk) {
        char* text = src->storage + at;
        std::size_t lf = 0;
        if (src->breaks != nullptr) {
            lf = next_break(src->breaks, at);
        } else {
            auto* found = static_cast<char*>(std::memchr(text, '\n', end - at));
            lf = static_cast<std::size_t>(found - src->storage);
        }
        at = lf + 1;
        // (A lone LF, which the walk leaves in place, is then blank too.)
        char* lf_byte = src->storage + lf;
        const char held = *lf_byte;
        *lf_byte = 0;
        const char* p = skip_blanks(text);
        quad q{nullptr, nullptr, nullptr, nullptr, 0};
        bool failed = byte_at(p) != 0 && byte_at(p) != '#' && parse_line(text, &q) == 0;
        *lf_byte = held;
        if (failed) {
            t->first_failed_line = line_of_chunk(t->long_lines, chunk + 1);
            return;
        }
    }
}

// Reads every chunk of the file with the level's steps: each chunk that read_chunk hands out,
// then the whole lines after it straight from the storage, and so on. Where the counts come from
// is worked out off the walk: a chunk cut at the limit is one that read_chunk hands out, and so
// is the chunk after it, which the walk is not given, so that its failure is told from the
// line's; and the first failure is looked for again once a walk's count of failures has moved.
// The first chunk too is read_chunk's, which maps the storage that the walk reads.
void tally_lines(const level_entry& e, line_source* src, full_tally* t) {
    line_chunk chunk{nullptr, 0, 0};
    for (;;) {
        std::int64_t chunks = chunks_of(*t);
        const bool continues = t->long_lines.cut_resumes == chunks + 1;
        // The chunk's line number, taken before read_chunk records its own cut.
        const std::int64_t line = line_of_chunk(t->long_lines, chunks + 1);
        if (read_chunk(src, &chunk, &t->long_lines, chunks + 1) == 0) break;
        std::int64_t failed = t->failed;
        trim_line_end(chunk.text, chunk.text + chunk.length);
        e.parse_chunk(chunk.text, t);
        if (t->failed != failed) {
            if (continues) {
                t->continuations_failed += 1;
            } else if (t->first_failed_line == 0) {
                t->first_failed_line = line;
            }
        }
        chunks = chunks_of(*t);
        if (t->long_lines.cut_resumes == chunks + 1) continue;
        const auto from = static_cast<std::size_t>(src->next - src->storage);
        failed = t->failed;
        e.parse_whole_lines(src, t);
        if (t->failed != failed && t->first_failed_line == 0) {
            find_first_failure(src, from, chunks, t);
        }
    }
    finish_long_lines(&t->long_lines, chunks_of(*t));
}

}  // namespace

full_tally tally_file_full(const char* path, simd_level level) {
    const level_entry& e = entry_for(level);
    auto walk = [&e](line_source* src, full_tally* t) {
        src->level = e.level;
        tally_lines(e, src, t);
    };
    return tally_over_file<full_tally>(path, e.maps_breaks, walk);
}

full_tally tally_file_full(const char* path) { return tally_file_full(path, running_level()); }

}  // namespace nqbench

// Each SIMD kernel against its bytewise reference on arbitrary bytes, at every level this
// processor runs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/dispatch.h"
#include "parse/parse.h"
#include "parse/reader.h"
#include "parse/scan.h"
#include "passes/kernels.h"
#include "passes/levels.h"

using namespace nqbench;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same_bits(const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (((a[i / 64] ^ b[i / 64]) >> (i % 64)) & 1) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t n = std::min(size, line_storage_size);
    std::vector<char> bytes(n + storage_slack, '\0');
    if (n > 0) std::memcpy(bytes.data(), data, n);
    const char* p = bytes.data();

    auto want_breaks = std::make_unique<break_map>();
    auto got_breaks = std::make_unique<break_map>();
    std::vector<mark_block> want(index_blocks), got(index_blocks);
    std::size_t blocks = n / 64;
    map_lines_reference(p, n, want_breaks.get());
    map_marks_reference(p, blocks, want.data());
    for (simd_level level : supported_levels()) {
        map_lines(p, n, got_breaks.get(), level);
        check(same_bits(want_breaks->bits, got_breaks->bits, n));
        for (std::size_t w = 0; w <= (n + 63) / 64; ++w) {
            check(got_breaks->busy[w] == want_breaks->busy[w]);
        }
        map_marks(p, blocks, got.data(), level);
        for (std::size_t w = 0; w < blocks; ++w) {
            check(got[w].breaks == want[w].breaks && got[w].markers == want[w].markers &&
                  got[w].full_stops == want[w].full_stops);
        }
    }

    // The exact scans, on the bytes as one zero-terminated text of exactly its size.
    {
        std::unique_ptr<char[]> text(new char[n + 1]);
        if (n > 0) std::memcpy(text.get(), data, n);
        text[n] = 0;
        const char* end = text.get() + std::strlen(text.get());
        for (const char* q = text.get(); q <= end; ++q) {
            check(scan_exact<1>(q) == scan_iri_end_bytewise(q));
            check(scan_exact<2>(q) == scan_label_bytewise(q));
            check(scan_exact<4>(q) == scan_string_end_bytewise(q));
        }
    }

    // The break map finds each chunk's end where the byte loop does.
    for (std::size_t at = 0; at < n; ++at) {
        std::size_t window = std::min(n - at, chunk_limit);
        chunk_scan s = scan_chunk_bytewise(p + at, window);
        check(std::min(next_break(want_breaks.get(), at) - at, window) == s.brk);
    }

    // The term scans, on the bytes as one zero-terminated text with the padding after it.
    // (Inputs are far smaller: the bound tells the compiler that the sizes below cannot wrap.)
    if (size > std::size_t{1} << 30) return 0;
    std::vector<char> text(size + 1 + padded_scan_reach, '\0');
    std::copy_n(reinterpret_cast<const char*>(data), size, text.data());
    const char* end = text.data() + std::strlen(text.data());
    // Over a window's bits, for a text whose terminator lies within 64 bytes of it and that holds
    // no LF before it, as a line does.
    const char* start =
        end - std::min<std::size_t>(63, static_cast<std::size_t>(end - text.data()));
    auto line_bytes = static_cast<std::size_t>(end - start);
    const bool is_line = std::memchr(start, '\n', line_bytes) == nullptr;
    for (const level_entry* e : supported_entries()) {
        const level_scans& s = e->scans;
        for (const char* q = text.data(); q <= end; ++q) {
            check(s.iri_end(q) == scan_iri_end_bytewise(q));
            check(s.string_end(q) == scan_string_end_bytewise(q));
            check(s.label_end(q) == scan_label_bytewise(q));
            if (s.iri_end_in_window != nullptr && q >= start && is_line) {
                check(s.iri_end_in_window(start, q) == scan_iri_end_bytewise(q));
                check(s.string_end_in_window(start, q) == scan_string_end_bytewise(q));
                check(s.label_end_in_window(start, q) == scan_label_bytewise(q));
            }
        }
        // A short line that a run of them reads from its window's delimiters reads as the reader
        // has it.
        auto length = static_cast<std::size_t>(end - text.data());
        if (s.read_delimited_quad == nullptr || length >= 64 ||
            std::memchr(text.data(), '\n', length) != nullptr) {
            continue;
        }
        std::vector<char> window(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        window.resize(window_reach + padded_scan_reach, '>');
        window[length] = 0;
        quad delimited{nullptr, nullptr, nullptr, nullptr, 0}, read = delimited;
        if (s.read_delimited_quad(window.data(), &delimited) == 1) {
            check(parse_line(text.data(), &read) == 1);
            auto same = [&](const char* a, const char* b) {
                return (a == nullptr) == (b == nullptr) &&
                       (a == nullptr || a - window.data() == b - text.data());
            };
            check(same(delimited.subject, read.subject) &&
                  same(delimited.predicate, read.predicate) &&
                  same(delimited.object, read.object) && same(delimited.graph, read.graph) &&
                  delimited.has_graph == read.has_graph);
        }
    }
    return 0;
}

// Each SIMD kernel against its scalar reference on arbitrary bytes, at every level this
// processor runs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "parse/scan.h"
#include "passes/kernels.h"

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
    auto want = std::make_unique<mark_index>();
    auto got = std::make_unique<mark_index>();
    map_lines(p, n, want_breaks.get(), want.get(), simd_level::scalar);
    for (simd_level level = simd_level::sse2; level <= detect_simd();
         level = static_cast<simd_level>(static_cast<int>(level) + 1)) {
        map_lines(p, n, got_breaks.get(), nullptr, level);
        check(same_bits(want_breaks->bits, got_breaks->bits, n));
        map_lines(p, n, got_breaks.get(), got.get(), level);
        check(same_bits(want_breaks->bits, got_breaks->bits, n));
        check(same_bits(want->markers, got->markers, n) && same_bits(want->stops, got->stops, n));
        for (std::size_t w = 0; w <= n / 64; ++w) {
            check(want->markers_before[w] == got->markers_before[w]);
            check(want->stops_before[w] == got->stops_before[w]);
        }
    }

    // Every chunk judged from the maps is the chunk that the byte loop sees.
    for (std::size_t at = 0; at < n; ++at) {
        std::size_t window = std::min(n - at, chunk_limit);
        chunk_scan s = scan_chunk_scalar(p + at, window);
        std::size_t brk = std::min(next_break(want_breaks.get(), at) - at, window);
        chunk_extent e = extent_at(p + at, window, brk);
        mark_counts c = count_indexed_marks(p, want.get(), at, window, e);
        check(e.size == s.extent.size && e.length == s.extent.length);
        check(c.markers == s.marks.markers && c.stops == s.marks.stops);
    }

#if defined(__SSE2__)
    // The term scans, on the bytes as one zero-terminated text.
    std::vector<char> text(size + 1, '\0');
    if (size > 0) std::memcpy(text.data(), data, size);
    const char* end = text.data() + std::strlen(text.data());
    for (const char* q = text.data(); q <= end; ++q) {
        check(scan_iri_end_sse2(q) == scan_iri_end_scalar(q));
        check(scan_string_end_sse2(q) == scan_string_end_scalar(q));
    }
#endif
    return 0;
}

#include "parse/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support.h"

#if defined(__SSE2__)

// Each SIMD scan stops where its scalar reference stops, from every start, with the text ending
// right before an unreadable page, so a read past its page would fault.
TEST(TermScans, MatchTheScalarReferenceUpToAGuardPage) {
    const char alphabet[] = {'a', '>', '"', '\\', ' ', '\t', '\n', '.', '\xe4', '<'};
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::string text(1 + rng() % 300, 'x');
        for (char& c : text) c = rng() % 6 == 0 ? alphabet[rng() % sizeof alphabet] : 'x';
        const char* copy = copy_before_guard_page(text);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const char* p = copy + at;
            ASSERT_EQ(scan_iri_end_sse2(p), scan_iri_end_scalar(p)) << text << " @" << at;
            ASSERT_EQ(scan_string_end_sse2(p), scan_string_end_scalar(p)) << text << " @" << at;
            ASSERT_EQ(scan_label_sse2(p), scan_label_scalar(p)) << text << " @" << at;
#if defined(__x86_64__)
            if (has_avx2_scans()) {
                ASSERT_EQ(scan_iri_end_avx2(p), scan_iri_end_scalar(p)) << text << " @" << at;
                ASSERT_EQ(scan_string_end_avx2(p), scan_string_end_scalar(p)) << text << " @" << at;
            }
#endif
        }
#if defined(__x86_64__)
        // With the reach that the padded scans need before the guard page, and not a byte more.
        const char* padded = copy_before_guard_page(text + std::string(padded_reach, '\0'));
        for (std::size_t at = 0; at <= text.size() && has_avx2_scans(); ++at) {
            const char* p = padded + at;
            ASSERT_EQ(scan_padded_avx2<iri_end_bits>(p), scan_iri_end_scalar(p)) << at;
            ASSERT_EQ(scan_padded_avx2<string_end_bits>(p), scan_string_end_scalar(p)) << at;
            ASSERT_EQ(scan_padded_avx2<label_end_bits>(p), scan_label_scalar(p)) << at;
        }
#endif
    }
}

// The steps and the aligned blocks near a page's end meet without a gap.
TEST(TermScans, FindTheEndAcrossEveryStepBoundary) {
    for (std::size_t length = 0; length < 200; ++length) {
        std::string text(length, 'a');
        const char* copy = copy_before_guard_page(text);
        for (std::size_t at = 0; at <= length; ++at) {
            ASSERT_EQ(scan_iri_end_sse2(copy + at), copy + length) << length << " @" << at;
            ASSERT_EQ(scan_label_sse2(copy + at), copy + length) << length << " @" << at;
#if defined(__x86_64__)
            if (has_avx2_scans()) {
                ASSERT_EQ(scan_iri_end_avx2(copy + at), copy + length) << length << " @" << at;
            }
#endif
        }
        text += '>';
        copy = copy_before_guard_page(text);
        ASSERT_EQ(scan_iri_end_sse2(copy), copy + length) << length;
    }
}

#endif

#include "parse/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/dispatch.h"
#include "passes/levels.h"
#include "support.h"

using namespace nqbench;

// The exact scans stop where the plain loops do, from every start, with the text's terminator
// the last readable byte before an unreadable page: a read past it would fault.
TEST(TermScans, ExactScansMatchTheBytewiseReferenceUpToTheTerminator) {
    const char alphabet[] = {'a', '>', '"', '\\', ' ', '\t', '\n', '.', '\xe4', '<', '\r'};
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        std::string text(rng() % 40, 'x');
        for (char& c : text) c = rng() % 5 == 0 ? alphabet[rng() % sizeof alphabet] : 'x';
        const char* copy = copy_before_guard_page(text);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const char* p = copy + at;
            ASSERT_EQ(scan_exact<1>(p), scan_iri_end_bytewise(p)) << text << " @" << at;
            ASSERT_EQ(scan_exact<2>(p), scan_label_bytewise(p)) << text << " @" << at;
            ASSERT_EQ(scan_exact<4>(p), scan_string_end_bytewise(p)) << text << " @" << at;
        }
    }
}

namespace {

// The text, then padded_scan_reach bytes after its terminator, the last of them right before an
// unreadable page: a padded scan that read further would fault.
const char* place_padded(const std::string& text) {
    return copy_before_guard_page(text + std::string(padded_scan_reach, '\0'));
}

void expect_scans_stop_as_bytewise(const char* p, const std::string& what) {
    ASSERT_EQ(scan_iri_end_swar(p), scan_iri_end_bytewise(p)) << what;
    ASSERT_EQ(scan_string_end_swar(p), scan_string_end_bytewise(p)) << what;
    ASSERT_EQ(scan_label_swar(p), scan_label_bytewise(p)) << what;
#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
    ASSERT_EQ(scan_iri_end_baseline(p), scan_iri_end_bytewise(p)) << what;
    ASSERT_EQ(scan_string_end_baseline(p), scan_string_end_bytewise(p)) << what;
    ASSERT_EQ(scan_label_baseline(p), scan_label_bytewise(p)) << what;
#endif
    // Each level's own, as its file builds them.
    for (const level_entry* e : supported_entries()) {
        ASSERT_EQ(e->scans.iri_end(p), scan_iri_end_bytewise(p))
            << describe(e->level) << ": " << what;
        ASSERT_EQ(e->scans.string_end(p), scan_string_end_bytewise(p))
            << describe(e->level) << ": " << what;
        ASSERT_EQ(e->scans.label_end(p), scan_label_bytewise(p))
            << describe(e->level) << ": " << what;
    }
}

}  // namespace

// Each word-at-a-time and SIMD scan stops where its bytewise reference stops, from every start,
// with no more than the padding readable after the text.
TEST(TermScans, MatchTheBytewiseReferenceWithinThePadding) {
    // With each stop's byte + 0x80 too, which the word-at-a-time compares must tell apart.
    const char alphabet[] = {'a',    '>',    '"',    '\\',   ' ',    '\t',   '\n',
                             '.',    '\xe4', '<',    '\xbe', '\xa2', '\xdc', '\xa0',
                             '\x89', '\x8a', '\xae', '\x80', '\x01'};
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::string text(1 + rng() % 300, 'x');
        for (char& c : text) c = rng() % 6 == 0 ? alphabet[rng() % sizeof alphabet] : 'x';
        const char* copy = place_padded(text);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            expect_scans_stop_as_bytewise(copy + at, text + " @" + std::to_string(at));
        }
    }
}

// Over the bits of a line's first 64 bytes, at each level that reads such windows, the scans stop
// where the bytewise ones do, from every start up to the terminator, wherever it falls among those
// bytes, and whether the line ends in its terminator or, not yet terminated, in its LF. A line
// holds no LF before its end.
TEST(TermScans, InAWindowMatchTheBytewiseReference) {
    std::vector<const level_entry*> windowed;
    for (const level_entry* e : supported_entries()) {
        if (e->scans.iri_end_in_window != nullptr) windowed.push_back(e);
    }
    if (windowed.empty()) GTEST_SKIP() << "no level that this processor runs reads windows";
    const char alphabet[] = {'a', '>', '"', '\\', ' ', '\t', '.', '\xe4', '<', '\r'};
    std::mt19937 rng(5);
    for (const level_entry* e : windowed) {
        for (int round = 0; round < 400; ++round) {
            std::string text(rng() % 64, 'x');
            for (char& c : text) c = rng() % 4 == 0 ? alphabet[rng() % sizeof alphabet] : 'x';
            // What follows the line's end in the window is the next line's, delimiters and all.
            std::string next(64, '>');
            const char* terminated = text.c_str();  // the bytewise scans read up to where they stop
            for (char end : {'\0', '\n'}) {
                const char* copy = place_padded(text + end + next);
                for (std::size_t at = 0; at <= text.size(); ++at) {
                    const char* p = copy + at;
                    const char* q = terminated + at;
                    std::string what = describe(e->level) + ": " +
                                       testing::PrintToString(text + end) + " @" +
                                       std::to_string(at);
                    ASSERT_EQ(e->scans.iri_end_in_window(copy, p) - copy,
                              scan_iri_end_bytewise(q) - terminated)
                        << what;
                    ASSERT_EQ(e->scans.string_end_in_window(copy, p) - copy,
                              scan_string_end_bytewise(q) - terminated)
                        << what;
                    ASSERT_EQ(e->scans.label_end_in_window(copy, p) - copy,
                              scan_label_bytewise(q) - terminated)
                        << what;
                }
            }
        }
    }
}

// The text's end falls at every offset of a step.
TEST(TermScans, FindTheEndAtEveryOffsetOfAStep) {
    for (std::size_t length = 0; length < 200; ++length) {
        const char* copy = place_padded(std::string(length, 'a'));
        for (std::size_t at = 0; at <= length; ++at) {
            expect_scans_stop_as_bytewise(copy + at,
                                          std::to_string(length) + " @" + std::to_string(at));
            ASSERT_EQ(scan_iri_end_bytewise(copy + at), copy + length);
        }
    }
}

// The word-at-a-time scans read no more than swar_scan_reach bytes past the terminator, from any
// start and any alignment: here the last of them lies right before an unreadable page.
TEST(TermScans, WordAtATimeReadWithinTheirReach) {
    for (std::size_t length = 0; length < 40; ++length) {
        std::string text(length, 'a');
        const char* copy = copy_before_guard_page(text + std::string(swar_scan_reach, '\0'));
        for (std::size_t at = 0; at <= length; ++at) {
            ASSERT_EQ(scan_iri_end_swar(copy + at), copy + length) << length << " @" << at;
            ASSERT_EQ(scan_string_end_swar(copy + at), copy + length) << length << " @" << at;
            ASSERT_EQ(scan_label_swar(copy + at), copy + length) << length << " @" << at;
        }
    }
}

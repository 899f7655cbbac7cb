#include <gtest/gtest.h>

#include <string>

#include "parse/parse.h"
#include "parse/reader.h"
#include "support.h"

using namespace nqbench;

namespace {

constexpr int none = -1;

// Where the term starts (none: no term) and where reading resumes, as byte offsets.
struct term_case {
    const char* text;
    int term;
    int resume;
};

const term_case term_cases[] = {
    // IRIs: nothing inside the brackets is examined.
    {"<a> b", 0, 3},
    {"<abc", 0, 4},
    {"<a b \"c\"\x01>x", 0, 10},
    {"<>", 0, 2},
    // Blank nodes: the label ends at a blank, a full stop or the terminator.
    {"_:b1 x", 0, 4},
    {"_:b1\tx", 0, 4},
    {"_:b.1 x", 0, 3},
    {"_:b\xc3\xa9\r\x0b<x> y", 0, 10},
    {"_:b1", 0, 4},
    {"_x", 0, 2},
    {"_", 0, 1},
    // Short strings and their suffixes.
    {"\"a\\\"b\"@en .", 0, 9},
    {"\"x\" ^^<http://t> <g>", 0, 16},
    {"\"x\"^^xsd:int", 0, 5},
    {"\"x\"^^", 0, 5},
    {"\"x\"^^<dt", 0, 8},
    {"\"x\"^y", 0, 3},
    {"\"x\" .", 0, 4},
    {"\"x\" \t@en x", 0, 8},
    {"\"x\"@en.", 0, 6},
    {"\"x\"@en<http://g>", 0, 16},
    {"\"a\\\\\"b", 0, 5},
    {"\"abc", 0, 4},
    {"\"a\\", 0, 3},
    {"\"", 0, 1},
    // Empty strings.
    {"\"\"@en x", 0, 5},
    {"\"\"", 0, 2},
    {"\"\" <g>", 0, 3},
    // Long strings: no escapes, no suffix.
    {"\"\"\"a\"b\"\"\"@en", 0, 9},
    {"\"\"\"a\\\"\"\"", 0, 8},
    {"\"\"\"a\"\"\"\"", 0, 7},
    {"\"\"\"\"\"\"", 0, 6},
    {"\"\"\"abc", 0, 6},
    {"\"\"\"a\"\"", 0, 6},
    // No term.
    {"word", none, 0},
    {"\x0b<a>", none, 0},
    {".", none, 0},
    {"", none, 0},
    {"  \t", none, 3},
};

std::string describe(const std::string& text) { return ::testing::PrintToString(text); }

using term_reader = const char* (*)(const char*, const char**);

// The public reader, which reads nothing past the terminator; and the padded ones, given
// read_padding bytes after it: the one that the processor picks, the word-at-a-time one and,
// where the target has it, the baseline one.
struct reader_case {
    term_reader read;
    std::size_t padding;
    const char* name;
};

const reader_case readers[] = {
    {read_term, 0, "read_term"},
    {read_term_padded, read_padding, "read_term_padded"},
    {[](const char* text, const char** term) {
         return read_term_with(padded_swar_scans{}, text, term);
     },
     read_padding, "word-at-a-time padded"},
#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
    {[](const char* text, const char** term) {
         return read_term_with(padded_baseline_scans{}, text, term);
     },
     read_padding, "baseline padded"},
#endif
};

void expect_reads(term_reader read, const char* text, int term, int resume,
                  const std::string& what) {
    const char* found = reinterpret_cast<const char*>(1);
    const char* next = read(text, &found);
    if (term == none) {
        EXPECT_EQ(found, nullptr) << what;
    } else {
        EXPECT_EQ(found, text + term) << what;
    }
    EXPECT_EQ(next - text, resume) << what;
}

}  // namespace

// Each text in a heap block of exactly its bytes (and the padding, for the padded readers):
// AddressSanitizer and valgrind see any read past it.
TEST(ReadTerm, FindsTermAndResumePosition) {
    for (const reader_case& r : readers) {
        for (const term_case& c : term_cases) {
            auto text = copy_to_heap(c.text, r.padding);
            expect_reads(r.read, text.get(), c.term, c.resume,
                         std::string(r.name) + ": " + describe(c.text));
        }
    }
}

TEST(ReadTerm, SkipsLeadingBlanks) {
    const std::string blanks = " \t\r\n";
    const int shift = static_cast<int>(blanks.size());
    for (const reader_case& r : readers) {
        for (const term_case& c : term_cases) {
            auto text = copy_to_heap(blanks + c.text, r.padding);
            expect_reads(r.read, text.get(), c.term == none ? none : c.term + shift,
                         c.resume + shift, std::string(r.name) + ": " + describe(blanks + c.text));
        }
    }
}

// Every prefix of every case is a text of its own: reading stays inside it and reads nothing
// past it, nor past the padding for the padded readers: an unreadable page follows, so even a
// read that stays inside a heap block's page faults.
TEST(ReadTerm, EveryPrefixResumesInsideItsText) {
    for (const reader_case& r : readers) {
        for (const term_case& c : term_cases) {
            std::string full = c.text;
            for (std::size_t k = 0; k <= full.size(); ++k) {
                std::string prefix = full.substr(0, k);
                std::string padded = prefix + '\0' + std::string(r.padding, '"');
                padded.pop_back();  // the copy's own terminator ends the padding
                const char* text = copy_before_guard_page(r.padding > 0 ? padded : prefix);
                std::string what = std::string(r.name) + ": " + describe(prefix);
                const char* found = nullptr;
                const char* next = r.read(text, &found);
                EXPECT_GE(next, text) << what;
                EXPECT_LE(next, text + k) << what;
                if (found != nullptr) {
                    EXPECT_EQ(found, skip_blanks(text)) << what;
                }
            }
        }
    }
}

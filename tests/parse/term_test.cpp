#include <gtest/gtest.h>

#include <string>

#include "parse/parse.h"
#include "parse/reader.h"
#include "support.h"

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

// The reader that the processor picks, and the baseline one, which it may not.
const term_reader readers[] = {read_term, read_term_with<baseline_scans>};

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

TEST(ReadTerm, FindsTermAndResumePosition) {
    for (term_reader read : readers) {
        for (const term_case& c : term_cases) {
            expect_reads(read, c.text, c.term, c.resume, describe(c.text));
        }
    }
}

TEST(ReadTerm, SkipsLeadingBlanks) {
    const std::string blanks = " \t\r\n";
    const int shift = static_cast<int>(blanks.size());
    for (term_reader read : readers) {
        for (const term_case& c : term_cases) {
            std::string text = blanks + c.text;
            expect_reads(read, text.c_str(), c.term == none ? none : c.term + shift,
                         c.resume + shift, describe(text));
        }
    }
}

TEST(ReadTerm, ReadsNothingPastTheTerminator) {
    for (term_reader read : readers) {
        for (const term_case& c : term_cases) {
            expect_reads(read, copy_before_guard_page(c.text), c.term, c.resume, describe(c.text));
        }
    }
}

// Every prefix of every case is a text of its own: reading must stay inside it.
TEST(ReadTerm, EveryPrefixResumesInsideItsText) {
    for (term_reader read : readers) {
        for (const term_case& c : term_cases) {
            std::string full = c.text;
            for (std::size_t k = 0; k <= full.size(); ++k) {
                std::string prefix = full.substr(0, k);
                const char* text = copy_before_guard_page(prefix);
                const char* found = nullptr;
                const char* next = read(text, &found);
                EXPECT_GE(next, text) << describe(prefix);
                EXPECT_LE(next, text + k) << describe(prefix);
                if (found != nullptr) {
                    EXPECT_EQ(found, skip_blanks(text)) << describe(prefix);
                }
            }
        }
    }
}

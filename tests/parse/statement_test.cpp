#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/dispatch.h"
#include "parse/parse.h"
#include "parse/reader.h"
#include "passes/levels.h"
#include "support.h"

using namespace nqbench;

namespace {

constexpr int none = -1;
constexpr int untouched = -2;

struct line_case {
    const char* line;
    int result;
    int subject, predicate, object, graph;  // byte offsets, none, or untouched
    int has_graph;                          // untouched: still the sentinel
};

const line_case line_cases[] = {
    {"<s> <p> <o> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> <o> <g> .", 1, 0, 4, 8, 12, 1},
    {"<s><p><o><g>", 1, 0, 3, 6, 9, 1},
    {"_:s <p> \"o\"@en _:g .", 1, 0, 4, 8, 15, 1},
    {"<s> <p> <o>", 1, 0, 4, 8, none, 0},
    {"<s> <p> <o> _", 1, 0, 4, 8, 12, 1},
    {"<s> <p> <o> . # a > b", 1, 0, 4, 8, none, 0},
    {"<s> <p> <o> \x0b<g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> <o> \"g\" .", 1, 0, 4, 8, none, 0},
    {"\"s\" _:p <o> trailing words", 1, 0, 4, 8, none, 0},
    {"<s> <p> \"\"\"o\"\"\"^^<dt> <g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> \"o\"^^<dt><g> .", 1, 0, 4, 8, 17, 1},
    {"<s> <p> \"o\"@en<g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> .", 0, 0, 4, none, untouched, untouched},
    {"<s> <p> word <g>", 0, 0, 4, none, untouched, untouched},
    {"<s> word", 0, 0, none, untouched, untouched, untouched},
    // The byte after a '_' is taken for its ':' unread: the label runs from the byte after it.
    {"_ <b> <c> .", 0, 0, 6, none, untouched, untouched},
    {"", 0, none, untouched, untouched, untouched, untouched},
    {" \t ", 0, none, untouched, untouched, untouched, untouched},
};

}  // namespace

// The public parser on a heap copy of exactly the line; the padded ones, the one that the
// processor picks, the word-at-a-time one and, where the target has it, the baseline one, with
// read_padding bytes after it: junk that stops the scans, and junk that stops none, which a
// scan that started past the terminator runs off.
TEST(ParseLine, RecordsWhereEachTermStarts) {
    static const char sentinel = 0;
    using line_parser = int (*)(const char*, quad*);
    const std::pair<line_parser, std::size_t> parsers[] = {
        {parse_line, 0},
        {parse_line_padded, read_padding},
        {[](const char* line, quad* q) { return parse_line_with(padded_swar_scans{}, line, q); },
         read_padding},
#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
        {[](const char* line, quad* q) {
             return parse_line_with(padded_baseline_scans{}, line, q);
         },
         read_padding},
#endif
    };
    for (auto [parse, padding] : parsers) {
        for (const line_case& c : line_cases) {
            for (const char* junk : {"\">", "x"}) {
                auto line = copy_to_heap(c.line, padding, junk);
                quad q{&sentinel, &sentinel, &sentinel, &sentinel, 7};
                EXPECT_EQ(parse(line.get(), &q), c.result) << c.line;
                auto expect_field = [&](const char* field, int want, const char* name) {
                    if (want == untouched) {
                        EXPECT_EQ(field, &sentinel) << c.line << ": " << name;
                    } else if (want == none) {
                        EXPECT_EQ(field, nullptr) << c.line << ": " << name;
                    } else {
                        EXPECT_EQ(field, line.get() + want) << c.line << ": " << name;
                    }
                };
                expect_field(q.subject, c.subject, "subject");
                expect_field(q.predicate, c.predicate, "predicate");
                expect_field(q.object, c.object, "object");
                expect_field(q.graph, c.graph, "graph");
                EXPECT_EQ(q.has_graph, c.has_graph == untouched ? 7 : c.has_graph) << c.line;
            }
        }
    }
}

namespace {

template <typename Scans>
void expect_two_at_once_as_each_alone() {
    for (const line_case& a : line_cases) {
        for (const line_case& b : line_cases) {
            auto line_a = copy_to_heap(a.line, read_padding);
            auto line_b = copy_to_heap(b.line, read_padding);
            quad qa{nullptr, nullptr, nullptr, nullptr, 0}, qb = qa, want_a = qa, want_b = qa;
            int found[2] = {-1, -1};
            parse_two_lines_with(Scans{}, Scans{}, skip_blanks(line_a.get()),
                                 skip_blanks(line_b.get()), &qa, &qb, found);
            EXPECT_EQ(found[0], parse_line(line_a.get(), &want_a)) << a.line << " | " << b.line;
            EXPECT_EQ(found[1], parse_line(line_b.get(), &want_b)) << a.line << " | " << b.line;
            for (auto [got, want] : {std::pair{qa, want_a}, std::pair{qb, want_b}}) {
                EXPECT_EQ(got.subject, want.subject) << a.line << " | " << b.line;
                EXPECT_EQ(got.predicate, want.predicate) << a.line << " | " << b.line;
                EXPECT_EQ(got.object, want.object) << a.line << " | " << b.line;
                EXPECT_EQ(got.graph, want.graph) << a.line << " | " << b.line;
                EXPECT_EQ(got.has_graph, want.has_graph) << a.line << " | " << b.line;
            }
        }
    }
}

}  // namespace

// Two lines parsed side by side each get what parse_line gives them alone, from a cleared
// quad, whichever of them lacks a term: over the word-at-a-time scans and, where the target has
// them, the baseline ones.
TEST(ParseLine, TwoAtOnceAsEachAlone) {
    expect_two_at_once_as_each_alone<padded_swar_scans>();
#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
    expect_two_at_once_as_each_alone<padded_baseline_scans>();
#endif
}

// A run of short lines reads the ones the delimiters read from their windows' delimiters, at each
// level that reads windows, and leaves the others to the reader; what it reads is what the reader
// reads, whether the line ends in its terminator or in its LF, with the next line's delimiters
// after it.
TEST(ParseLine, DelimitedOnesFromAWindowAsTheReaderReadsThem) {
    std::vector<const level_entry*> windowed;
    for (const level_entry* e : supported_entries()) {
        if (e->scans.read_delimited_quad != nullptr) windowed.push_back(e);
    }
    if (windowed.empty()) GTEST_SKIP() << "no level that this processor runs reads windows";
    const std::pair<std::string, bool> cases[] = {
        {"<s> <p> <o> .", true},
        {"<s> <p> \"o\" .", true},
        {"<s> <p> \"\" .", true},
        {"<s> <p> \"o\"@en-GB .", true},
        {"<s> <p> \"o\"@ .", true},
        {"<s> <p> \"o\"^^<dt> .", true},
        {"_:s <p> _:o .", true},
        {"_: <p> _:o .", true},
        {"<s> <p> <o> <g> .", true},
        {"<s> <p> \"o\"@en _:g .", true},
        {"<s> <p> <o> <g>", true},
        {"<s> <p> <o> . # a comment", true},
        {" \t<s> <p> <o> .", true},
        {"<" + std::string(51, 's') + "> <p> \"o\" .", true},  // 63 bytes
        // Labels and tags that end at a delimiter of the IRIs and strings, which the label
        // takes away with the rest of its own: the next term ends at the next one.
        {"_:s> <p> <o> .", true},
        {"_:s\" <p> <o> .", true},
        {"_:s\\ <p> <o> .", true},
        {"_:a>b\"c> <p> <o> .", true},
        {"<s> <p> _:o\" <g> .", true},
        {"<s> <p> \"o\"@en> <g> .", true},
        {"<s> <p> \"o\"@en\" <g> .", true},
        {"<s> <p> \"o\"@e>n\\ <g> .", true},
        {"<s> <p> <o> _:g> .", true},
        {"<s> <p> <o>", false},
        {"<s> <p> <o>.", false},
        {"<s>  <p> <o> .", false},
        {"<s>\t<p> <o> .", false},
        {"<s> <p> \"o\\\" .\" .", false},
        {"<s> <p> \"o>\" .", false},
        // A string that holds delimiters is the reader's: the first is not its end.
        {"<s> <p> \"a> <g>\" .", false},
        {"<s> <p> \"a> _:g\" .", false},
        {"<s> <p> \"a\\\" <g> .", false},
        {"_:s> <p> .", false},
        {"<s\"> <p> <o> .", false},
        {"<s> <p> \"\"\"o\"\"\" .", false},
        {"<s> <p> \"o\"^^dt .", false},
        {"<s> <p> \"o\" @en .", false},
        {"<s> <p> <o> <g", false},
        {"<s> <p> <o> \"g\" .", false},
        {"<s> <p> _:", false},
        {"_s <p> <o> .", false},
        {"<s> <p> word .", false},
        {"<s> <p> .", false},
        {"\"s\" <p> <o> .", false},
    };
    for (const level_entry* e : windowed) {
        for (const auto& [line, delimited] : cases) {
            SCOPED_TRACE(describe(e->level));
            for (char end : {'\0', '\n'}) {
                std::string window = line + end + "<n> \"x\\\" > .\n";
                window.resize(128, '>');
                quad got{nullptr, nullptr, nullptr, nullptr, 0};
                ASSERT_EQ(e->scans.read_delimited_quad(window.data(), &got), delimited ? 1 : 0)
                    << line;
                if (!delimited) continue;
                auto exact = copy_to_heap(line);
                quad want{nullptr, nullptr, nullptr, nullptr, 0};
                ASSERT_EQ(parse_line(exact.get(), &want), 1) << line;
                auto at = [&](const char* field, const char* base) {
                    return field == nullptr ? -1 : field - base;
                };
                EXPECT_EQ(at(got.subject, window.data()), at(want.subject, exact.get())) << line;
                EXPECT_EQ(at(got.predicate, window.data()), at(want.predicate, exact.get()))
                    << line;
                EXPECT_EQ(at(got.object, window.data()), at(want.object, exact.get())) << line;
                EXPECT_EQ(at(got.graph, window.data()), at(want.graph, exact.get())) << line;
                EXPECT_EQ(got.has_graph, want.has_graph) << line;
            }
        }
    }
}

// The scans of a pass's lines, which are not terminated, over a line that its LF ends with the
// next line after it: what parse_line reads of the line alone, and where the reading stops, at
// or before the LF. Besides the cases above, lines that only the LF ends: a term cut by it, and
// blanks, a backslash, quotes or a suffix's start just before it.
TEST(ParseLine, TheLineScansReadUpToTheLF) {
    std::vector<std::string> lines;
    for (const line_case& c : line_cases) lines.emplace_back(c.line);
    for (const char* line :
         {"<s> <p> <o", "<s> <p> \"o\\", "<s> <p> \"\"\"o\"", "<s> <p> _:", "<s> <p> _",
          "<s> <p> \"o\"@", "<s> <p> \"o\"^^", "<s> <p> \"o\"^^<d", "<s> <p>  \t\r",
          "<s> <p> <o> \r", "<s> <p> <o> _:g\r", "_", "<s> <p> \"o\"", "<s> <p> \"o\" \r"}) {
        lines.emplace_back(line);
    }
    auto offset = [](const char* term, const char* base) {
        return term == nullptr ? none : static_cast<int>(term - base);
    };
    // Next lines that a reading past the LF would take for a graph, or a literal's suffix.
    const char* next_lines[] = {"<x> <y> <z> <w> .\n", "@en <g> .\n", "^^<d> <g> .\n"};
    for (const std::string& line : lines) {
        quad want{nullptr, nullptr, nullptr, nullptr, 0};
        int wanted = parse_line(line.c_str(), &want);
        for (const char* next : next_lines) {
            std::string text = line + "\n" + next + std::string(read_padding, '\0');
            quad got{nullptr, nullptr, nullptr, nullptr, 0};
            const char* end = nullptr;
            EXPECT_EQ(parse_line_to(line_swar_scans{}, text.data(), &got, &end), wanted) << line;
            EXPECT_EQ(offset(got.subject, text.data()), offset(want.subject, line.c_str())) << line;
            EXPECT_EQ(offset(got.predicate, text.data()), offset(want.predicate, line.c_str()))
                << line;
            EXPECT_EQ(offset(got.object, text.data()), offset(want.object, line.c_str())) << line;
            EXPECT_EQ(offset(got.graph, text.data()), offset(want.graph, line.c_str())) << line;
            EXPECT_EQ(got.has_graph, want.has_graph) << line;
            EXPECT_LE(end - text.data(), static_cast<std::ptrdiff_t>(line.size())) << line;
        }
    }
}

// Where the reading of a line stops: where a missing term would start, the graph's end (its '>',
// or the byte after its label), or where no graph starts, one line a case.
TEST(ParseLine, TheLineScansStopWhereTheReadingEnds) {
    const std::pair<const char*, int> cases[] = {
        {"<s> <p> <o> .\n", 12},     {"<s> <p> <o> <g> .\n", 14}, {"<s> <p> <o>\n", 11},
        {"<s> <p> _:o _:g .\n", 15}, {"<s> <p> .\n", 8},          {"<s> <p>\n<o>\n", 7},
        {"<s> <p> \"o\"@en\n", 14},  {"<s> <p> <o\n", 10},        {"\n", 0},
    };
    for (const auto& [line, stop] : cases) {
        std::string text = line + std::string(read_padding, '\0');
        quad q{nullptr, nullptr, nullptr, nullptr, 0};
        const char* end = nullptr;
        parse_line_to(line_swar_scans{}, text.data(), &q, &end);
        EXPECT_EQ(end - text.data(), stop) << line;
    }
}

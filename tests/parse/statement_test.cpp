#include <gtest/gtest.h>

#include "parse/parse.h"
#include "parse/reader.h"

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
    {"<s> <p> <o> \x0b<g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> <o> \"g\" .", 1, 0, 4, 8, none, 0},
    {"\"s\" _:p <o> trailing words", 1, 0, 4, 8, none, 0},
    {"<s> <p> \"\"\"o\"\"\"^^<dt> <g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> \"o\"^^<dt><g> .", 1, 0, 4, 8, 17, 1},
    {"<s> <p> \"o\"@en<g> .", 1, 0, 4, 8, none, 0},
    {"<s> <p> .", 0, 0, 4, none, untouched, untouched},
    {"<s> <p> word <g>", 0, 0, 4, none, untouched, untouched},
    {"<s> word", 0, 0, none, untouched, untouched, untouched},
    {"", 0, none, untouched, untouched, untouched, untouched},
    {" \t ", 0, none, untouched, untouched, untouched, untouched},
};

}  // namespace

// The parser that the processor picks, and the baseline one, which it may not.
TEST(ParseLine, RecordsWhereEachTermStarts) {
    static const char sentinel = 0;
    using line_parser = int (*)(const char*, quad*);
    for (line_parser parse :
         {line_parser{parse_line}, line_parser{parse_line_with<baseline_scans>}}) {
        for (const line_case& c : line_cases) {
            quad q{&sentinel, &sentinel, &sentinel, &sentinel, 7};
            EXPECT_EQ(parse(c.line, &q), c.result) << c.line;
            auto expect_field = [&](const char* field, int want, const char* name) {
                if (want == untouched) {
                    EXPECT_EQ(field, &sentinel) << c.line << ": " << name;
                } else if (want == none) {
                    EXPECT_EQ(field, nullptr) << c.line << ": " << name;
                } else {
                    EXPECT_EQ(field, c.line + want) << c.line << ": " << name;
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

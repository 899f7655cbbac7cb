// Splits one line with the installed library and prints where each term starts, then runs a
// pass's tally. It has names of its own that the library's headers must leave alone.
#include <nqbench/parse/parse.h>
#include <nqbench/passes/passes.h>

#include <cstdio>

struct quad {
    int corners[4];
};

static bool is_blank(unsigned b) { return b == ' '; }

int main() {
    const char line[] = "<http://example.org/s> _:p \"o\"@en <http://example.org/g> .";
    nqbench::quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = nqbench::parse_line(line, &q);
    std::printf("%d %td %td %td %td %d\n", found, q.subject - line, q.predicate - line,
                q.object - line, q.graph - line, q.has_graph);
    nqbench::fast_tally t = nqbench::tally_file_fast("/dev/null");
    std::printf("%ld %ld %d %d\n", static_cast<long>(t.counted), static_cast<long>(t.scanned),
                t.open_error, t.read_error);
    // The printing pass links too.
    quad own{{1, 2, 3, 4}};
    return nqbench::parse_file_fast("/dev/null") == 0 && is_blank(' ') && own.corners[3] == 4 ? 0
                                                                                              : 1;
}

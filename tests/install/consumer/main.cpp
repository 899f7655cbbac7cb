// Splits one line with the installed library and prints where each term starts.
#include <nqbench/parse/parse.h>
#include <nqbench/passes/passes.h>

#include <cstdio>

int main() {
    const char line[] = "<http://example.org/s> _:p \"o\"@en <http://example.org/g> .";
    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line(line, &q);
    std::printf("%d %td %td %td %td %d\n", found, q.subject - line, q.predicate - line,
                q.object - line, q.graph - line, q.has_graph);
    // The passes link too.
    return parse_file_fast("/dev/null") == 0 ? 0 : 1;
}

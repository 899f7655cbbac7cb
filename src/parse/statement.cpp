#include "parse.h"

int parse_line(const char* line, quad* q) {
    const char* p = read_term(line, &q->subject);
    if (q->subject == nullptr) return 0;
    p = read_term(p, &q->predicate);
    if (q->predicate == nullptr) return 0;
    p = read_term(p, &q->object);
    if (q->object == nullptr) return 0;

    // Only '<' and '_' open a graph: a literal in the fourth place is trailing text.
    p = skip_blanks(p);
    if (byte_at(p) == '<' || byte_at(p) == '_') {
        read_term(p, &q->graph);
        q->has_graph = 1;
    } else {
        q->graph = nullptr;
        q->has_graph = 0;
    }
    return 1;
}

// Splits one line of N-Quads text into its terms, in place: positions point into the
// caller's zero-terminated text; nothing is copied, unescaped or validated.
#pragma once

#include <cstdint>

#include "../common/bytes.h"

// One statement. A term position is the term's first byte (its '<', '_' or '"'), or null.
struct quad {
    const char* subject;
    const char* predicate;
    const char* object;
    const char* graph;       // null when the statement names no graph
    std::int32_t has_graph;  // 1 when a graph term was read
};

// Finds the term that starts at the first non-blank byte of text and stores its position
// in *term (null when none starts there). Returns where reading resumes, never past the
// text's terminator.
const char* read_term(const char* text, const char** term);

// Reads subject, predicate, object and an optional graph from a zero-terminated line.
// Returns 1 when the three terms were found, 0 when not; on 0 the field of the missing
// term is null, the earlier ones hold their positions and the later ones are untouched.
int parse_line(const char* line, quad* q);

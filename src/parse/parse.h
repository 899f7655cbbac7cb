// Splits one line of N-Quads text into its terms, in place: positions point into the
// caller's zero-terminated text; nothing is copied, unescaped or validated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../common/bytes.h"

namespace nqbench {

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
// text's terminator. Reads nothing past the terminator.
const char* read_term(const char* text, const char** term);

// Reads subject, predicate, object and an optional graph from a zero-terminated line.
// Returns 1 when the three terms were found, 0 when not; on 0 the field of the missing
// term is null, the earlier ones hold their positions and the later ones are untouched.
// Reads nothing past the terminator.
int parse_line(const char* line, quad* q);

// The padding contract of the _padded entry points: at least this many readable bytes must
// follow the text's terminator (their values do not matter). They may read them, and ignore
// what they find there, which lets their scans take 64 bytes a step with no check for the
// text's end or a page's: nearly twice as fast. Results are those of read_term and parse_line.
inline constexpr std::size_t read_padding = 64;

// read_term on text followed by read_padding readable bytes.
const char* read_term_padded(const char* text, const char** term);

// parse_line on a line followed by read_padding readable bytes.
int parse_line_padded(const char* line, quad* q);

}  // namespace nqbench

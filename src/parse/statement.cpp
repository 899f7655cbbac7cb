/*
 * Parses a line into a quad, with exact_scans or through the running level's entry.
 */
#include "../common/dispatch.h"
#include "parse.h"
#include "reader.h"

namespace nqbench {

int parse_line(const char* line, quad* q) { return parse_line_with(exact_scans{}, line, q); }

int parse_line_padded(const char* line, quad* q) {
    return running_entry().parse_line_padded(line, q);
}

}  // namespace nqbench

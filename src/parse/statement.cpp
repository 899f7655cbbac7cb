#include "parse.h"
#include "reader.h"

namespace nqbench {

int parse_line(const char* line, quad* q) { return parse_line_with(exact_scans{}, line, q); }

int parse_line_padded(const char* line, quad* q) {
#if defined(__x86_64__)
    if (has_avx2_scans()) return parse_line_avx2(line, q);
#endif
    return parse_line_with(padded_baseline_scans{}, line, q);
}

}  // namespace nqbench

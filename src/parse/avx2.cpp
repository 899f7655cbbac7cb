// The term reader over the AVX2 scans. This file is compiled for AVX2 processors, and what it
// defines runs only where cpu_runs_avx2 says so.
#if defined(__x86_64__)

#include "reader.h"
#include "scan_avx2.h"

namespace nqbench {

const char* scan_iri_end_avx2(const char* p) { return iri_end(padded_avx2_scans{}, p); }
const char* scan_string_end_avx2(const char* p) { return string_end(padded_avx2_scans{}, p); }
const char* scan_label_avx2(const char* p) { return label_end(padded_avx2_scans{}, p); }

const char* scan_iri_end_window_avx2(const char* start, const char* p) {
    return iri_end(window_avx2_at(start), p);
}
const char* scan_string_end_window_avx2(const char* start, const char* p) {
    return string_end(window_avx2_at(start), p);
}
const char* scan_label_window_avx2(const char* start, const char* p) {
    return label_end(window_avx2_at(start), p);
}

const char* read_term_avx2(const char* text, const char** term) {
    return read_term_with(padded_avx2_scans{}, text, term);
}

int parse_line_avx2(const char* line, quad* q) {
    return parse_line_with(padded_avx2_scans{}, line, q);
}

int read_plain_quad_avx2(char* line, quad* q) {
    window_avx2_scans s = window_avx2_at(line);
    char* end = line;
    while (*end != '\n' && *end != 0) ++end;
    *end = 0;
    return read_plain_quad(s, skip_blanks(line), q) ? 1 : 0;
}

}  // namespace nqbench

#endif

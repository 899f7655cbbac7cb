// The full pass's walk over the AVX2 scans. This file is compiled for AVX2 processors, and what
// it defines runs only where cpu_runs_avx2 says so.
#if defined(__x86_64__)

#include "../parse/scan_avx2.h"
#include "full_lines.h"

namespace nqbench {

void parse_whole_lines_avx2(line_source* src, full_tally* t) {
    parse_whole_lines<padded_avx2_scans, window_avx2_at, window_bytes>(src, t);
}

void parse_text_avx2(const char* text, full_tally* t) { parse_text<padded_avx2_scans>(text, t); }

}  // namespace nqbench

#endif

#include "parse.h"
#include "reader.h"

namespace nqbench {

const char* read_term(const char* text, const char** term) {
    return read_term_with(exact_scans{}, text, term);
}

const char* read_term_padded(const char* text, const char** term) {
    static_assert(read_padding >= padded_reach);
#if defined(__x86_64__)
    if (has_avx2_scans()) return read_term_avx2(text, term);
#endif
    return read_term_with(padded_baseline_scans{}, text, term);
}

}  // namespace nqbench

#include "parse.h"
#include "reader.h"

#if defined(__x86_64__)
namespace {

// Every step inlined, so that the AVX2 scans are too.
NQ_AVX2 __attribute__((flatten)) const char* read_term_avx2(const char* text, const char** term) {
    return read_term_with<avx2_scans>(text, term);
}

}  // namespace
#endif

const char* read_term(const char* text, const char** term) {
#if defined(__x86_64__)
    if (has_avx2_scans()) return read_term_avx2(text, term);
#endif
    return read_term_with<baseline_scans>(text, term);
}

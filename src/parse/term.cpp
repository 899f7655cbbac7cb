/*
 * Reads one term, with exact_scans or through the running level's entry.
 */
#include "../common/dispatch.h"
#include "parse.h"
#include "reader.h"

namespace nqbench {

const char* read_term(const char* text, const char** term) {
    return read_term_with(exact_scans{}, text, term);
}

const char* read_term_padded(const char* text, const char** term) {
    // A longer scan reach stops the build here.
    static_assert(read_padding >= padded_scan_reach);
    return running_entry().read_term_padded(text, term);
}

}  // namespace nqbench

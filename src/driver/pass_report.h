// What the command line's passes write besides the result block: a note before the pass when
// the build is fixed to a level that this processor does not run, then, from the tally, the
// errors that ended the pass early on standard error and the summary line on standard output.
// The passes themselves only count; parse_file_fast and parse_file_full (passes.h), which print,
// are written here over these.
#pragma once

#include <cstdint>

#include "passes/passes.h"

namespace nqbench {

// Writes to standard error, when the build is fixed to a level that this processor does not
// run, a note that names the level that runs instead.
void write_level_note();

// Writes what parse_file_fast writes after its tally and returns its result: "fopen: reason"
// on standard error and -1 when the pass could not start; else "read: reason" when a read
// failed, or "gzip: reason" (the format's name) when the decoder found the stream at fault,
// then the summary line, and the count. (main, which knows how the program was invoked, says
// what to do about a compressed input that this build does not decode.)
std::int64_t write_fast_summary(const fast_tally& t);

// What parse_file_full writes after its tally, likewise.
std::int64_t write_full_summary(const full_tally& t);

}  // namespace nqbench

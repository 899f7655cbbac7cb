// Built with the level chooser of a build fixed to one level: prints the level that runs, and
// the levels whose code each pass ran over the file given, then runs the fast pass as the
// command line does, which writes its note to standard error.
#include <cstdio>

#include "common/levels.h"
#include "passes/passes.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("%s %s %s\n", nqbench::running_level_name(),
                nqbench::level_name(nqbench::tally_file_fast(argv[1]).level),
                nqbench::level_name(nqbench::tally_file_full(argv[1]).level));
    return nqbench::parse_file_fast(argv[1]) < 0 ? 1 : 0;
}

// Writes the bytes that a pass's line source reads from a file to standard output, decoded
// where the input is compressed, and then to standard error how the reading ended, so that a
// test can hold a pass's counts to the reference over exactly what the decoder gave it, under
// the same injected failures (the failures are injected into a whole process):
//   nqbench_decoded_probe PATH
// writes "error E" (the errno that ended the reading, or 0), and "fault REASON" when the
// decoder found the stream at fault.
#include <cstdio>
#include <cstring>

#include "passes/line_source.h"

int main(int argc, char** argv) {
    using namespace nqbench;
    if (argc != 2) return 2;
    pass_memory m;
    if (map_pass_memory(&m, false) != 0) return 3;
    line_source src;
    if (open_lines(&src, argv[1], m.storage, pass_storage_size, nullptr) != 0) return 4;
    for (;;) {
        fill_storage(&src, pass_storage_size - storage_slack);
        auto n = static_cast<std::size_t>(src.filled - src.next);
        if (std::fwrite(src.next, 1, n, stdout) != n) return 5;
        src.next = src.filled;
        if (src.at_end != 0) break;
    }
    close_lines(&src);
    std::fprintf(stderr, "error %d\n", src.error);
    if (src.decoded.fault[0] != 0) std::fprintf(stderr, "fault %s\n", src.decoded.fault);
    unmap_pass_memory(&m);
    return 0;
}

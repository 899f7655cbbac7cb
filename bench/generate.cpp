// Writes deterministic, realistic N-Quads to standard output.
//
//   nqbench-generate BYTES [SEED] > file.nq
#include "generate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BYTES [SEED] > file.nq\n", argv[0]);
        return 2;
    }
    std::uint64_t total = std::strtoull(argv[1], nullptr, 10);
    nqgen::rng r{argc > 2 ? std::strtoull(argv[2], nullptr, 10) | 1 : 0x9E3779B97F4A7C15ULL};
    std::string block;
    std::uint64_t written = 0;
    while (written < total) {
        block.clear();
        nqgen::append_lines(&block, std::size_t{1} << 20, &r);
        std::size_t n = block.size();
        if (written + n > total) n = block.rfind('\n', total - written - 1) + 1;
        if (n == 0 || std::fwrite(block.data(), 1, n, stdout) != n) break;
        written += n;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

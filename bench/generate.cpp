// Writes deterministic, realistic N-Quads to standard output.
//
//   nqbench-generate BYTES [SEED] > file.nq      BYTES may end in K, M or G (powers of 1024)
#include "generate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char usage[] =
    "usage: %s BYTES [SEED] > file.nq\n"
    "  Writes about BYTES bytes of N-Quads (whole lines, never more than BYTES), the same for\n"
    "  the same SEED. BYTES may end in K, M or G (KiB, MiB, GiB): 1G is 1073741824.\n";

// A count of digits, then at most one of K, M, G (either case); false for anything else and
// for a count that overflows.
bool read_count(const char* text, bool suffix_allowed, std::uint64_t* value) {
    std::uint64_t v = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        auto digit = static_cast<std::uint64_t>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (p == text) return false;
    unsigned shift = 0;
    if (suffix_allowed && *p != 0) {
        const char* units = std::strchr("KkMmGg", *p);
        if (units == nullptr) return false;
        shift = 10 * static_cast<unsigned>((units - "KkMmGg") / 2 + 1);
        ++p;
    }
    if (*p != 0 || v > (UINT64_MAX >> shift)) return false;
    *value = v << shift;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "nqbench-generate";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(usage, program);
        return 0;
    }
    std::uint64_t total = 0;
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    if (argc < 2 || argc > 3 || !read_count(argv[1], true, &total) ||
        (argc == 3 && !read_count(argv[2], false, &seed))) {
        std::fprintf(stderr, usage, program);
        return 2;
    }
    nqgen::rng r{argc == 3 ? seed | 1 : seed};
    std::string block;
    std::uint64_t written = 0;
    while (written < total) {
        block.clear();
        nqgen::append_lines(&block, std::size_t{1} << 20, &r);
        std::size_t n = block.size();
        if (written + n > total) {
            std::size_t lf = block.rfind('\n', static_cast<std::size_t>(total - written - 1));
            n = lf == std::string::npos ? 0 : lf + 1;
        }
        if (n == 0) break;
        if (std::fwrite(block.data(), 1, n, stdout) != n) return 1;
        written += n;
    }
    if (written == 0) {
        std::fprintf(stderr, "%s: %s bytes hold no whole line; ask for more\n", program, argv[1]);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

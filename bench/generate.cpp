// Writes deterministic, realistic N-Quads to standard output.
//
//   nqbench-generate [--shape=SHAPE] BYTES [SEED] > file.nq
#include "generate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns the command line into a size, a seed and a shape, then streams generated lines to standard
// output in blocks of about 1 MiB. main reads the optional shape first, then the counts through
// read_count, and any bad argument ends in refuse with exit code 2. The generator state carries
// over from block to block, so the output depends on the arguments alone. A failed write exits
// with 1.
const char usage[] =
    "usage: %s [--shape=SHAPE] BYTES [SEED] > file.nq\n"
    "  Writes about BYTES bytes of N-Quads (whole lines, never more than BYTES), the same for\n"
    "  the same SEED and SHAPE. BYTES is a whole number, optionally followed by k or K (KiB),\n"
    "  m or M (MiB), g or G (GiB): 1G is 1073741824. SEED is a whole number.\n"
    "  SHAPE is one of:\n"
    "    dump    as public dumps are: long IRIs, blank nodes, literals in several scripts,\n"
    "            typed literals, graphs on most lines, a few lines over 4095 bytes (default)\n"
    "    zeros   the dump with a zero byte every 64 KiB\n"
    "    crlf    the dump with CR LF line ends\n"
    "    long    geometry literals, 5 to 20 KB a line\n"
    "    short   short statements of about 50 bytes: <http://ex.org/s1> <http://ex.org/p7> \"15\" "
    ".\n";

// A count of digits, then at most one of K, M, G (either case); false for anything else and
// for a count that overflows.
bool read_count(const char* text, bool suffix_allowed, std::uint64_t* value) {
    std::uint64_t v = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        auto digit = static_cast<std::uint64_t>(*p - '0');
        // Tests before multiplying, so v * 10 + digit cannot wrap: after 1844674407370955161 a
        // final 5 still fits, a 6 is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (p == text) return false;
    unsigned shift = 0;
    // The zero test must come first, because strchr also finds a string's terminator and would
    // take the end of the text for a unit.
    if (suffix_allowed && *p != 0) {
        const char* units = std::strchr("KkMmGg", *p);
        if (units == nullptr) return false;
        shift = 10 * static_cast<unsigned>((units - "KkMmGg") / 2 + 1);
        ++p;
    }
    // Refuses trailing text such as the B of 1KB, and counts whose shift would lose bits: with G,
    // 17179869183 is the largest accepted.
    if (*p != 0 || v > (UINT64_MAX >> shift)) return false;
    *value = v << shift;
    return true;
}

int refuse(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    // The usage text is itself the format, so it must keep exactly one %s and write any other
    // percent sign doubled.
    std::fprintf(stderr, usage, program);
    return 2;
}

bool read_shape(const char* name, nqgen::shape* s) {
    struct named {
        const char* name;
        nqgen::shape shape;
    };
    static constexpr named shapes[] = {{"dump", nqgen::shape::dump},
                                       {"zeros", nqgen::shape::zeros},
                                       {"crlf", nqgen::shape::crlf},
                                       {"long", nqgen::shape::long_lines},
                                       {"short", nqgen::shape::short_lines}};
    for (const named& n : shapes) {
        if (std::strcmp(n.name, name) == 0) {
            *s = n.shape;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "nqbench-generate";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(usage, program);
        return 0;
    }
    nqgen::shape shape = nqgen::shape::dump;
    int first = 1;
    // The shape is recognised only as the first argument; after the size it would be read as a
    // seed and refused.
    if (argc > 1 && std::strncmp(argv[1], "--shape=", 8) == 0) {
        if (!read_shape(argv[1] + 8, &shape)) {
            return refuse(program, std::string("no shape is called \"") + (argv[1] + 8) + "\"");
        }
        first = 2;
    }
    std::uint64_t total = 0;
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    if (argc - first < 1) return refuse(program, "the size is missing");
    if (argc - first > 2) return refuse(program, std::string("too many words: ") + argv[first + 2]);
    if (!read_count(argv[first], true, &total)) {
        return refuse(program, std::string("the size \"") + argv[first] +
                                   "\" is not a whole number of bytes, with at most one of the "
                                   "suffixes k, K, m, M, g, G, below 16 EiB");
    }
    if (argc - first == 2 && !read_count(argv[first + 1], false, &seed)) {
        return refuse(program, std::string("the seed \"") + argv[first + 1] +
                                   "\" is not a whole number below 2^64");
    }
    // An xorshift state of zero stays zero, so the low bit of a given seed is set; seeds 4 and 5
    // therefore give the same stream.
    nqgen::rng r{argc - first == 2 ? seed | 1 : seed};
    std::string block;
    std::uint64_t written = 0;
    while (written < total) {
        block.clear();
        nqgen::append_lines(&block, std::size_t{1} << 20, &r, shape);
        // Passing the bytes already written places the zeros by offset in the whole output, not in
        // the block. LFs are never overwritten, so the cut below still finds the line ends.
        if (shape == nqgen::shape::zeros) nqgen::put_zeros(&block, written);
        std::size_t n = block.size();
        if (written + n > total) {
            // Looks back from the last byte that fits: with 100 bytes left and LFs at 59 and 118,
            // it finds 59 and keeps 60 bytes.
            std::size_t lf = block.rfind('\n', static_cast<std::size_t>(total - written - 1));
            n = lf == std::string::npos ? 0 : lf + 1;
        }
        // After a cut, the loop tries fresh blocks for lines that fit the remainder, and stops
        // once a block's first line does not.
        if (n == 0) break;
        if (std::fwrite(block.data(), 1, n, stdout) != n) return 1;
        written += n;
    }
    if (written == 0) {
        return refuse(program,
                      std::string(argv[first]) + " bytes hold no whole line; ask for more");
    }
    // Buffered bytes may fail only when flushed, so success is reported after that.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

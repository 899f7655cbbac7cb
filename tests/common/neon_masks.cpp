// The NEON masks checked byte by byte against the bytes they stand for, as a freestanding
// program: no C library links for aarch64_be here, so it has its own entry and system calls.
// scripts/check_aarch64_be.sh builds it for aarch64 and aarch64_be and runs it under qemu.
//
//   exit status 0 and "neon masks: N passed, 0 failed" when every mask is right.
#include <cstddef>
#include <cstdint>

#include "common/neon.h"

namespace {

long system_call(long number, long a, long b, long c) {
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = a;
    register long x1 asm("x1") = b;
    register long x2 asm("x2") = c;
    asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
    return x0;
}

void write_text(const char* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    system_call(64, 1, reinterpret_cast<long>(text), static_cast<long>(n));
}

void write_count(unsigned n) {
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    write_text(p);
}

struct tally {
    unsigned passed = 0;
    unsigned failed = 0;
};

void expect(tally* t, bool ok, const char* what, unsigned where) {
    if (ok) {
        ++t->passed;
        return;
    }
    ++t->failed;
    write_text(what);
    write_text(" wrong in case ");
    write_count(where);
    write_text("\n");
}

// The masks of 64 bytes against 'x': bit i of bit_mask for byte i, bits 4i to 4i + 3 of
// nibble_mask for byte i of each 16.
void check_bytes(tally* t, const char* bytes, unsigned where) {
    using nqbench::equal_to;
    using nqbench::load_bytes;
    std::uint64_t bits = 0;
    std::uint64_t nibbles[4] = {0, 0, 0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        if (bytes[i] != 'x') continue;
        bits |= std::uint64_t{1} << i;
        nibbles[i / 16] |= std::uint64_t{0xF} << (4 * (i % 16));
    }
    uint8x16_t m[4];
    for (unsigned q = 0; q < 4; ++q) m[q] = equal_to(load_bytes(bytes + 16 * q), 'x');
    expect(t, nqbench::bit_mask(m[0], m[1], m[2], m[3]) == bits, "bit_mask", where);
    for (unsigned q = 0; q < 4; ++q) {
        expect(t, nqbench::nibble_mask(m[q]) == nibbles[q], "nibble_mask", where);
    }
}

int run() {
    tally t;
    char bytes[64];
    // Each byte alone (cases 0 to 63), so that a mask with its lanes in another order fails at that byte...
    for (unsigned where = 0; where < 64; ++where) {
        for (unsigned i = 0; i < 64; ++i) bytes[i] = i == where ? 'x' : '.';
        check_bytes(&t, bytes, where);
    }
    // ...and many bytes at once (cases 64 on), so that one whose lanes overlap fails too.
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (unsigned round = 0; round < 256; ++round) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (unsigned i = 0; i < 64; ++i) bytes[i] = (state >> i) & 1 ? 'x' : '.';
        check_bytes(&t, bytes, 64 + round);
    }
    write_text("neon masks: ");
    write_count(t.passed);
    write_text(" passed, ");
    write_count(t.failed);
    write_text(" failed\n");
    return t.failed == 0 ? 0 : 1;
}

}  // namespace

extern "C" [[noreturn]] void _start() {
    system_call(93, run(), 0, 0);
    __builtin_unreachable();
}

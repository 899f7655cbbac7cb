// What the processor runs, asked of the processor itself: CPUID for its features, and XGETBV
// for whether the system saves the AVX registers. No runtime helper is needed, as the
// compilers' __builtin_cpu_supports needs one that not every runtime links.
#pragma once

#if defined(__x86_64__)
#include <cpuid.h>

// The code for AVX2 processors, with the features that every one of them has besides
// (cpu_runs_avx2 asks for each) and that this code uses: tzcnt for the first match, popcnt for
// the counts, bzhi for masks below a bit.
#define NQBENCH_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace nqbench {

// AVX2, with the popcnt, BMI1 and BMI2 instructions that every AVX2 processor has and the
// AVX2 code paths use too.
inline bool ask_cpu_for_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    //   CPUID 1, ECX: bit 23 popcnt, bit 27 OSXSAVE (XGETBV usable), bit 28 AVX
    constexpr unsigned leaf1 = 1u << 23 | 1u << 27 | 1u << 28;
    if ((c & leaf1) != leaf1) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    //   XCR0: bit 1 the XMM registers, bit 2 the upper halves of the YMM registers
    if ((xcr0_low & 6) != 6) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    //   CPUID 7.0, EBX: bit 3 BMI1, bit 5 AVX2, bit 8 BMI2
    constexpr unsigned leaf7 = 1u << 3 | 1u << 5 | 1u << 8;
    return (b & leaf7) == leaf7;
}

// Asked once: CPUID is slow, and traps to the hypervisor on a virtual machine. The answer is a
// fact of the machine, the same for every thread, and never changes: threads that ask at once
// may each ask the processor, and store the same answer. It is kept in a byte that is read and
// written atomically, and initialised as a constant, so no guard is needed: a guard, or
// std::atomic's code that clang marks as one that may throw, would make every program that
// links the library load the C++ runtime, which costs a run of the tool more than the question.
inline bool cpu_runs_avx2() {
    static signed char known = -1;  // -1: not asked yet
    signed char runs = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (runs < 0) {
        runs = ask_cpu_for_avx2() ? 1 : 0;
        __atomic_store_n(&known, runs, __ATOMIC_RELAXED);
    }
    return runs != 0;
}

}  // namespace nqbench

#endif

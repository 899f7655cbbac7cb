// What the processor runs, asked of the processor itself, in this one place: on x86, CPUID for
// its features and XGETBV for whether the operating system saves the AVX registers; on aarch64
// nothing, as NEON is always there (so too on 32-bit ARM built for NEON throughout); on other
// 32-bit ARM builds, whose processors may lack NEON and whose user code cannot ask them, the
// system's word for it (Linux's AT_HWCAP). No runtime helper is needed, as the compilers'
// __builtin_cpu_supports needs one that not every runtime links.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace nqbench {

// The answers that the levels are picked by (dispatch.h), each false where it was not asked.
struct cpu_answers {
    bool sse2;       // CPUID 1, EDX bit 26
    bool popcnt;     // CPUID 1, ECX bit 23
    bool xsave;      // CPUID 1, ECX bit 27 (OSXSAVE): the system enabled XGETBV
    bool avx;        // CPUID 1, ECX bit 28
    bool bmi1;       // CPUID 7.0, EBX bit 3
    bool avx2;       // CPUID 7.0, EBX bit 5
    bool bmi2;       // CPUID 7.0, EBX bit 8
    bool saves_ymm;  // XCR0 bits 1 and 2: the system saves XMM and the YMM upper halves
    bool neon;
};

inline cpu_answers ask_cpu() {
    cpu_answers a{};
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return a;
    a.sse2 = (edx >> 26 & 1) != 0;
    a.popcnt = (ecx >> 23 & 1) != 0;
    a.xsave = (ecx >> 27 & 1) != 0;
    a.avx = (ecx >> 28 & 1) != 0;
    if (a.xsave) {
        unsigned xcr0_low = 0, xcr0_high = 0;
        __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
        a.saves_ymm = (xcr0_low & 6) == 6;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        a.bmi1 = (ebx >> 3 & 1) != 0;
        a.avx2 = (ebx >> 5 & 1) != 0;
        a.bmi2 = (ebx >> 8 & 1) != 0;
    }
#elif defined(__aarch64__) || defined(__ARM_NEON)
    a.neon = true;  // in the target's baseline
#elif defined(__arm__) && defined(__linux__)
    // HWCAP_NEON, bit 12 of AT_HWCAP on 32-bit ARM Linux. (Other systems: no NEON level.)
    a.neon = (getauxval(AT_HWCAP) >> 12 & 1) != 0;
#endif
    return a;
}

}  // namespace nqbench

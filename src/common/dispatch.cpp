#include "dispatch.h"

namespace nqbench {

// The levels' entries, each defined in its level's file where the build's target has the level.
extern const level_entry scalar_entry, sse2_entry, avx2_entry, neon_entry;

namespace {

// The levels of this build, best first: the first that a processor runs is the one it gets.
const level_entry* const levels[] = {
#if defined(__x86_64__)
    &avx2_entry,
#endif
#if defined(__x86_64__) || defined(__i386__)
    &sse2_entry,
#endif
#if defined(__aarch64__) || defined(__arm__)
    &neon_entry,
#endif
    &scalar_entry,
};

// The level that the build is fixed to, if any (NQBENCH_FORCE_LEVEL).
#if defined(NQBENCH_FORCED_LEVEL)
constexpr bool forced = true;
constexpr simd_level forced_level = simd_level::NQBENCH_FORCED_LEVEL;
#else
constexpr bool forced = false;
constexpr simd_level forced_level = simd_level::scalar;
#endif

const level_entry* entry_of(simd_level level) {
    for (const level_entry* e : levels) {
        if (e->level == level) return e;
    }
    return nullptr;
}

// The levels that this processor runs, bit 1 << level for each, and bit 31 once asked. Asked
// once: CPUID is slow, and traps to the hypervisor on a virtual machine. The answer is a fact
// of the machine, the same for every thread, and never changes: threads that ask at once may
// each ask the processor, and store the same answer. It is kept where it is read and written
// atomically, and initialised as a constant, so no guard is needed: a guard, or std::atomic's
// code that clang marks as one that may throw, would make every program that links the
// library load the C++ runtime, which costs a run of the tool more than the question.
unsigned runnable_levels() {
    static unsigned known = 0;
    unsigned runnable = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (runnable == 0) {
        cpu_answers cpu = ask_cpu();
        runnable = 1u << 31;
        for (const level_entry* e : levels) {
            if (e->runs_on(cpu)) runnable |= 1u << static_cast<unsigned>(e->level);
        }
        __atomic_store_n(&known, runnable, __ATOMIC_RELAXED);
    }
    return runnable;
}

const level_entry* best_entry() {
    for (const level_entry* e : levels) {
        if (runs_level(e->level)) return e;
    }
    return &scalar_entry;
}

// The name of each level of every target; null for a value that is none.
const char* name_of(simd_level level) {
    switch (level) {
    case simd_level::scalar: return "scalar";
    case simd_level::sse2: return "SSE2";
    case simd_level::avx2: return "AVX2";
    case simd_level::neon: return "NEON";
    }
    return nullptr;
}

}  // namespace

std::span<const level_entry* const> level_table() { return levels; }

bool is_level(unsigned value) { return name_of(static_cast<simd_level>(value)) != nullptr; }

const char* level_name(simd_level level) {
    const char* name = name_of(level);
    return name != nullptr ? name : "scalar";
}

simd_level pick_level(const cpu_answers& cpu) {
    for (const level_entry* e : levels) {
        if (e->runs_on(cpu)) return e->level;
    }
    return simd_level::scalar;
}

bool runs_level(simd_level level) {
    return (runnable_levels() >> static_cast<unsigned>(level) & 1) != 0;
}

const level_entry& entry_for(simd_level wanted) {
    return runs_level(wanted) ? *entry_of(wanted) : *best_entry();
}

// Read on every call of a padded entry point: kept, as the processor's answer is.
const level_entry& running_entry() {
    static const level_entry* known = nullptr;
    const level_entry* running = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (running == nullptr) {
        running = forced ? &entry_for(forced_level) : best_entry();
        __atomic_store_n(&known, running, __ATOMIC_RELAXED);
    }
    return *running;
}

simd_level running_level() { return running_entry().level; }

const char* running_level_name() { return level_name(running_level()); }

bool fixed_level(simd_level* level) {
    *level = forced_level;
    return forced;
}

}  // namespace nqbench

// The choice of a level from the processor's answers, and the passes that run the level
// chosen.
#include "common/dispatch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "passes/levels.h"
#include "passes/passes.h"
#include "support.h"

using namespace nqbench;

namespace {

// An AVX2 processor whose system saves the YMM registers, as nearly every x86-64 one is.
constexpr cpu_answers avx2_cpu{.sse2 = true,
                               .popcnt = true,
                               .xsave = true,
                               .avx = true,
                               .bmi1 = true,
                               .avx2 = true,
                               .bmi2 = true,
                               .saves_ymm = true,
                               .neon = false};

struct processor_case {
    const char* name;
    bool cpu_answers::*lacks;  // the answer that is false, or null
    simd_level x86, arm;       // the level picked on x86-64, and on aarch64
};

}  // namespace

// Each answer that AVX2 needs, taken away on its own, leaves the level below.
TEST(Dispatch, PicksTheBestLevelThatTheAnswersAllow) {
    using enum simd_level;
    const processor_case cases[] = {
        {"every answer", nullptr, avx2, scalar},
        {"no popcnt", &cpu_answers::popcnt, sse2, scalar},
        {"no OSXSAVE", &cpu_answers::xsave, sse2, scalar},
        {"no AVX", &cpu_answers::avx, sse2, scalar},
        {"no BMI1", &cpu_answers::bmi1, sse2, scalar},
        {"no AVX2", &cpu_answers::avx2, sse2, scalar},
        {"no BMI2", &cpu_answers::bmi2, sse2, scalar},
        {"YMM registers not saved", &cpu_answers::saves_ymm, sse2, scalar},
        {"no SSE2, as no x86-64 processor is", &cpu_answers::sse2, avx2, scalar},
    };
    for (const processor_case& c : cases) {
        cpu_answers cpu = avx2_cpu;
        if (c.lacks != nullptr) cpu.*c.lacks = false;
#if defined(__x86_64__)
        EXPECT_EQ(level_name(pick_level(cpu)), std::string(level_name(c.x86))) << c.name;
#elif defined(__aarch64__)
        EXPECT_EQ(level_name(pick_level(cpu)), std::string(level_name(c.arm))) << c.name;
#elif defined(__i386__)
        // 32-bit x86 has no AVX2 level: SSE2 wherever the processor has it.
        EXPECT_EQ(pick_level(cpu), cpu.sse2 ? sse2 : scalar) << c.name;
#else
        EXPECT_EQ(pick_level(cpu), scalar) << c.name;
#endif
    }
    cpu_answers only_sse2{};
    only_sse2.sse2 = true;
    cpu_answers only_neon{};
    only_neon.neon = true;
#if defined(__x86_64__)
    const simd_level sse2_alone = sse2, neon_alone = scalar;
#elif defined(__aarch64__) || defined(__arm__)
    const simd_level sse2_alone = scalar, neon_alone = neon;
#elif defined(__i386__)
    const simd_level sse2_alone = sse2, neon_alone = scalar;
#else
    const simd_level sse2_alone = scalar, neon_alone = scalar;
#endif
    EXPECT_EQ(level_name(pick_level(only_sse2)), std::string(level_name(sse2_alone)));
    EXPECT_EQ(level_name(pick_level(only_neon)), std::string(level_name(neon_alone)));
    EXPECT_EQ(pick_level(cpu_answers{}), scalar);
}

// The processor's own answers, each as the compiler's runtime reads it from the processor (AVX
// and AVX2 with the system's saving of their registers), give the level that runs, unless the
// build is fixed to another that it runs. An answer read from another bit would give a processor
// a level that it lacks, or take from it one that it has, in every build.
TEST(Dispatch, RunsTheLevelOfThisProcessorsAnswers) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const cpu_answers cpu = ask_cpu();
    const bool ymm = cpu.xsave && cpu.saves_ymm;
    const struct {
        const char* name;
        bool answer, runtime;
    } answers[] = {
        {"SSE2", cpu.sse2, __builtin_cpu_supports("sse2") != 0},
        {"POPCNT", cpu.popcnt, __builtin_cpu_supports("popcnt") != 0},
        {"AVX", cpu.avx && ymm, __builtin_cpu_supports("avx") != 0},
        {"BMI1", cpu.bmi1, __builtin_cpu_supports("bmi") != 0},
        {"AVX2", cpu.avx2 && ymm, __builtin_cpu_supports("avx2") != 0},
        {"BMI2", cpu.bmi2, __builtin_cpu_supports("bmi2") != 0},
    };
    for (const auto& a : answers) EXPECT_EQ(a.answer, a.runtime) << a.name;
#endif
    simd_level best = pick_level(ask_cpu());
    EXPECT_TRUE(runs_level(best));
    EXPECT_TRUE(runs_level(simd_level::scalar));
#if defined(NQBENCH_TEST_FORCED_LEVEL)
    if (runs_level(simd_level::NQBENCH_TEST_FORCED_LEVEL)) {
        EXPECT_EQ(running_level(), simd_level::NQBENCH_TEST_FORCED_LEVEL);
    } else {
        EXPECT_EQ(running_level(), best);
    }
#else
    EXPECT_EQ(running_level(), best);
#endif
    EXPECT_EQ(std::string(running_level_name()), level_name(running_level()));
#if defined(NQBENCH_TEST_EXPECT_LEVEL)
    // A build whose configuration names the level it must run: a cross-configured one, say.
    EXPECT_EQ(std::string(running_level_name()), NQBENCH_TEST_EXPECT_LEVEL);
#endif
}

// Each pass runs the code of the level it is given where the processor runs it, and the best
// level's code otherwise: an AVX2 processor's passes run the AVX2 walks.
TEST(Dispatch, PassesRunTheCodeOfTheirLevel) {
    std::string path = write_temp_file("<s> <p> <o> .\n_:b <p> \"x\"@en <g> .\nword\n");
    simd_level best = pick_level(ask_cpu());
    for (simd_level level : every_level()) {
        simd_level runs = runs_level(level) ? level : best;
        SCOPED_TRACE(describe(level));
        fast_tally fast = tally_file_fast(path.c_str(), level);
        EXPECT_EQ(describe(fast.level), describe(runs));
        EXPECT_EQ(fast.counted, 2);
        full_tally full = tally_file_full(path.c_str(), level);
        EXPECT_EQ(describe(full.level), describe(runs));
        EXPECT_EQ(full.succeeded, 2);
        EXPECT_EQ(full.failed, 1);
    }
    EXPECT_EQ(tally_file_fast(path.c_str()).level, running_level());
    EXPECT_EQ(tally_file_full(path.c_str()).level, running_level());
}

// A build fixed to a level runs it where the processor does; where it does not, it runs the
// best level there is and says so on standard error, and its report stays as it was.
TEST(Dispatch, ABuildFixedToALevelRunsItOrSaysItCannot) {
    std::string path = write_temp_file("<s> <p> <o> .\n");
    const std::string summary = "快速统计: 1 行 (扫描 1 行)\n";
    std::string best = level_name(pick_level(ask_cpu()));
    bool some_not_run = false;
    for (simd_level level : every_level()) {
        SCOPED_TRACE(describe(level));
        // The probe of each level is named after it, as NQBENCH_FORCE_LEVEL is: "avx2", say.
        std::string program = NQBENCH_FIXED_PROBES;
        for (char c : describe(level)) program += static_cast<char>(std::tolower(c));
        run_result r = run_program(program.c_str(), {"probe", path});
        EXPECT_EQ(r.status, 0);
        if (runs_level(level)) {
            std::string name = level_name(level);
            EXPECT_EQ(r.out, name + " " + name + " " + name + "\n" + summary);
            EXPECT_EQ(r.err, "");
        } else {
            some_not_run = true;
            EXPECT_EQ(r.out, best + " " + best + " " + best + "\n" + summary);
            std::string note = "注意: 此处理器不支持 " + describe(level) + ", 改用 " + best;
            EXPECT_EQ(r.err, note + "\n");
        }
    }
    EXPECT_TRUE(some_not_run) << "no processor runs both AVX2 and NEON";
}

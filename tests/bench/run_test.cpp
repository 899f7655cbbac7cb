// The benchmark script refuses at once what it cannot do, before it builds or installs anything.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

TEST(BenchScript, RefusesToUpdateTheChartWithoutGnuplot) {
    run_setup setup;
    setup.env = {"PATH=/nonexistent"};  // no gnuplot, and nothing else either
    setup.on_build_machine = true;
    run_result r = run_program(
        "/bin/bash", {"bash", NQBENCH_SOURCE_DIR "/bench/run.sh", "--update-chart"}, setup);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "bench/run.sh: --update-chart draws the chart with gnuplot, which is not installed "
              "(Debian: apt-get install gnuplot-nox)\n");
}

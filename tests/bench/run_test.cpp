// The benchmark script refuses at once what it cannot do, before it builds or installs anything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

// Runs the benchmark's shell scripts through /bin/bash and compares their output and exit status
// with the expected text. Bash is named by its full path, so a test can point PATH at a directory
// that does not exist and the script still starts, but finds no tool by name. The last test
// sources bench/common.sh instead and calls check_commands on small programs that it writes
// itself, choosing between them by the order of PATH.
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

namespace {

// Here argv includes argv[0], so callers start with "bash"; env holds whole NAME=value strings.
run_result script(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    run_setup setup;
    setup.env = env;
    setup.on_build_machine = true;
    return run_program("/bin/bash", argv, setup);
}

}  // namespace

// What the scripts do not take is refused with their usage before anything is built; --help
// gives it on standard output.
TEST(BenchScript, RefusesWhatItDoesNotTake) {
    const std::string run = NQBENCH_SOURCE_DIR "/bench/run.sh";
    const std::string file = NQBENCH_SOURCE_DIR "/bench/file.sh";
    const std::string run_usage =
        "usage: bench/run.sh [--update-chart] [BYTES [ROUNDS [SHAPE_BYTES]]] (defaults: 1G, 7 "
        "rounds, 256M a shape; sizes as 512M or 2G)\n";
    const std::string file_usage = "usage: bench/file.sh FILE [ROUNDS]     (default: 7 rounds)\n";
    for (const char* help : {"--help", "-h"}) {
        run_result r = script({"bash", run, help});
        EXPECT_EQ(r.out, run_usage);
        EXPECT_EQ(r.status, 0);
        r = script({"bash", file, help});
        EXPECT_EQ(r.out, file_usage);
        EXPECT_EQ(r.status, 0);
    }
    const std::vector<std::vector<std::string>> refused = {
        {"--bogus"}, {"lots"}, {"1G", "x"}, {"1G", "0"}, {"1G", "7", "big"}, {"1G", "7", "1M", "9"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> argv = {"bash", run};
        argv.insert(argv.end(), args.begin(), args.end());
        run_result r = script(argv, {"PATH=/nonexistent"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, run_usage);
        EXPECT_EQ(r.status, 2);
    }
    // --update-chart after the sizes is taken, not ignored.
    run_result r = script({"bash", run, "1G", "3", "--update-chart"}, {"PATH=/nonexistent"});
    EXPECT_EQ(r.status, 2);
    // A usage refusal exits with 2 as well, so only this text shows that the option was recognised
    // after the sizes.
    EXPECT_NE(r.err.find("--update-chart draws the chart with gnuplot"), std::string::npos);
    // In turn: no file at all, an unknown option, and a file followed by a round count that is not
    // a number.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--bogus"}, {NQBENCH_SAMPLE, "many"}}) {
        std::vector<std::string> argv = {"bash", file};
        argv.insert(argv.end(), args.begin(), args.end());
        r = script(argv);
        EXPECT_EQ(r.err, file_usage);
        EXPECT_EQ(r.status, 2);
    }
}

// A peer that fails, or counts other statements than the full parse, is named with why, and is
// not timed; one that counts right stays.
TEST(BenchScript, NamesThePeersThatFail) {
    const std::string dir = temp_dir() + "/peers";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    // Writes an executable shell script under dir. Closing the file flushes the body before
    // anything runs it, and mode 0755 lets the lookup through PATH execute it.
    auto program = [&](const std::string& name, const std::string& body) {
        std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "#!/bin/sh\n%s\n", body.c_str());
        std::fclose(f);
        chmod(path.c_str(), 0755);
    };
    // Reports 40, the count given to check_commands below, so this peer must stay in names.
    program("rapper", "echo 'rapper: Parsing returned 40 triples' >&2");
    program("serdi", "echo 'serdi: error' >&2; exit 3");
    ASSERT_EQ(system(("mkdir -p '" + dir + "/wrong'").c_str()), 0);
    // An empty body exits with 0 and prints nothing, so this serdi fails by its count, taken as 0,
    // and not by its status.
    program("wrong/serdi", "");
    // names and commands are parallel arrays, entry by entry. Printing names and then failed, one
    // entry a line, shows which peers were kept and, after them, why the others were dropped.
    const std::string test = ". " NQBENCH_SOURCE_DIR "/bench/common.sh; work=" + dir +
                             "; names=(\"wc -l\" rapper serdi); commands=(\"true\" \"rapper -c\" "
                             "\"serdi x\"); check_commands 40; printf '%s\\n' \"${names[@]}\" "
                             "\"${failed[@]}\"";
    run_result r = script({"bash", "-c", test}, {"PATH=" + dir + ":/usr/bin:/bin"});
    EXPECT_EQ(r.out, "wc -l\nrapper\nserdi (exit status 3: serdi: error)\n") << r.err;
    // With wrong/ first in PATH, its serdi hides the one that exits with 3, while rapper is still
    // found in dir.
    r = script({"bash", "-c", test}, {"PATH=" + dir + "/wrong:" + dir + ":/usr/bin:/bin"});
    EXPECT_EQ(r.out, "wc -l\nrapper\nserdi (0 statements, nqbench full 40)\n") << r.err;
}

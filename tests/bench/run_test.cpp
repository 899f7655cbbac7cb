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
        "rounds, 1G a shape; sizes as 512M or 2G)\n";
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
    const std::string walks = NQBENCH_SOURCE_DIR "/bench/walks.sh";
    const std::string walks_usage =
        "usage: bench/walks.sh [--check | BYTES [ROUNDS]] (defaults: 48M, 11 rounds)\n";
    EXPECT_EQ(script({"bash", walks, "--help"}).out, walks_usage);
    for (const auto& args : refused) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> argv = {"bash", walks};
        argv.insert(argv.end(), args.begin(), args.end());
        run_result w = script(argv, {"PATH=/nonexistent"});
        EXPECT_EQ(w.out, "");
        EXPECT_EQ(w.err, walks_usage);
        EXPECT_EQ(w.status, 2);
    }
    // --update-chart after the sizes is taken, not ignored.
    run_result r = script({"bash", run, "1G", "3", "--update-chart"}, {"PATH=/nonexistent"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--update-chart draws the chart with gnuplot"), std::string::npos);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--bogus"}, {NQBENCH_SAMPLE, "many"}}) {
        std::vector<std::string> argv = {"bash", file};
        argv.insert(argv.end(), args.begin(), args.end());
        r = script(argv);
        EXPECT_EQ(r.err, file_usage);
        EXPECT_EQ(r.status, 2);
    }
}

// Each row of bench/walks.sh switches a walk off by replacing a text of the code: --check finds
// every row's text once in the tree, and names the rows whose text is not there (here, in a tree
// that holds the script alone).
TEST(BenchScript, WalksRowsQuoteTheCode) {
    const std::string walks = NQBENCH_SOURCE_DIR "/bench/walks.sh";
    run_result r = script({"bash", walks, "--check"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    r = script({"bash", walks, "--check", "1G"});
    EXPECT_EQ(r.status, 2);
    const std::string dir = temp_dir() + "/walks-alone";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/bench' && cp '" + walks +
                      "' '" NQBENCH_SOURCE_DIR "/bench/common.sh' '" + dir + "/bench/'")
                         .c_str()),
              0);
    r = script({"bash", dir + "/bench/walks.sh", "--check"});
    EXPECT_NE(r.err.find("row pairs: its text does not occur once in src/passes/full_lines.h"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 1);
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

namespace {

// The lines of text that start with the prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
        at = end + 1;
    }
    return found;
}

void write_program(const std::string& path, const std::string& body) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "#!/bin/sh\n%s\n", body.c_str());
    std::fclose(f);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

}  // namespace

// With rapper and serdi installed, both scripts time them on a small file after checking their
// counts against the full parse's, rapper's "1 triple" included, and mark the ratios of such
// short runs as noise; a peer that fails, or counts wrong, is named, not timed, and the script
// exits 1. The binary timed is this build's, so nothing is installed or built.
TEST(BenchScript, TimesTheInstalledPeersAndNamesTheOnesThatFail) {
#if defined(NQBENCH_EMULATOR)
    GTEST_SKIP() << "the scripts run the binary as a program of this machine's, not emulated";
#endif
    const char* path = std::getenv("PATH");
    const std::string search = path != nullptr ? path : "/usr/bin:/bin";
    if (script({"bash", "-c", "command -v rapper && command -v serdi"}).status != 0) {
        GTEST_SKIP() << "rapper and serdi are not both installed (scripts/setup.sh bench "
                        "installs them)";
    }
    std::string build = NQBENCH_BINARY;
    build = build.substr(0, build.rfind('/'));
    ASSERT_EQ(std::string(NQBENCH_GENERATE), build + "/nqbench-generate");
    const std::string dir = temp_dir() + "/real-peers";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/failing'").c_str()), 0);
    const std::string many = dir + "/many.nq", one = dir + "/one.nq";
    ASSERT_EQ(script({"bash", "-c", "'" NQBENCH_GENERATE "' 64K > '" + many + "'"}).status, 0);
    ASSERT_EQ(script({"bash", "-c",
                      "echo '<http://ex.org/s> <http://ex.org/p> \"o\" <http://ex.org/g> .' > '" +
                          one + "'"})
                  .status,
              0);
    write_program(dir + "/failing/rapper", "echo 'rapper: Parsing returned 2 triples' >&2");
    write_program(dir + "/failing/serdi", "echo 'serdi: not today' >&2; exit 1");
    const std::vector<std::string> env = {"NQBENCH_BENCH_BUILD=" + build};
    const std::vector<std::string> failing_env = {"NQBENCH_BENCH_BUILD=" + build,
                                                  "PATH=" + dir + "/failing:" + search};
    const std::string file = NQBENCH_SOURCE_DIR "/bench/file.sh";
    const std::string run = NQBENCH_SOURCE_DIR "/bench/run.sh";
    struct script_case {
        std::vector<std::string> argv;
        std::string input_line;  // what the script says of its input
    };
    const script_case cases[] = {
        {{"bash", file, many, "1"}, "Input: " + many + ", "},
        {{"bash", file, one, "1"}, ", 1 statements (nqbench full)"},
        {{"bash", run, "64K", "1", "16K"}, "Input: 0 MiB of generated N-Quads"},
    };
    for (const script_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        run_result r = script(c.argv, env);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("Failed"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.input_line), std::string::npos) << r.out;
        for (const char* peer : {"| rapper -c | ", "| serdi | "}) {
            std::vector<std::string> rows = lines_starting(r.out, peer);
            ASSERT_EQ(rows.size(), 1u) << peer << "\n" << r.out;
            EXPECT_NE(rows[0].find(" s | "), std::string::npos) << rows[0];
            EXPECT_NE(rows[0].find("× (noise) | "), std::string::npos) << rows[0];
        }
        EXPECT_EQ(lines_starting(r.out, "(noise): a run of these pairs took ").size(),
                  c.argv[1] == run ? 2u : 1u)
            << r.out;

        r = script(c.argv, failing_env);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(lines_starting(r.out, "| rapper").empty()) << r.out;
        EXPECT_TRUE(lines_starting(r.out, "| serdi").empty()) << r.out;
        EXPECT_FALSE(lines_starting(r.out, "| nqbench full").empty()) << r.out;
        std::string failed = r.out + r.err;
        EXPECT_NE(failed.find("rapper -c (2 statements, nqbench full "), std::string::npos)
            << failed;
        EXPECT_NE(failed.find("serdi (exit status 1: serdi: not today)"), std::string::npos)
            << failed;
    }
}

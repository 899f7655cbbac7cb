// What the driver writes about its input: the compressed-input advice, pasted into a real shell
// as printed, and the words that look like options.
#include "driver/advice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/levels.h"
#include "driver/report.h"
#include "passes/decode.h"
#include "support.h"

namespace {

// The counter is shared by all names, so two calls with the same name in one process still give
// two directories. mkdir fails on a path that exists, so a passed expectation also means that the
// directory starts out empty.
std::string fresh_dir(const std::string& name) {
    static int serial = 0;
    std::string dir = temp_dir() + "/" + name + "-" + std::to_string(++serial);
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    return dir;
}

// The mode counts only when open creates the file, and the umask still applies to it. A failed
// ASSERT leaves this function alone: the caller runs on, and its own checks have to notice the
// file that is not there.
void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// What write_shell_word writes for the bytes.
std::string shell_word(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    nqbench::write_shell_word(f, bytes.data(), bytes.size());
    std::rewind(f);
    std::string word;
    // c is an int because fgetc gives bytes as 0 to 255 and EOF as a negative value: a byte 0xFF
    // in the word does not end the loop.
    for (int c; (c = std::fgetc(f)) != EOF;) word += static_cast<char>(c);
    std::fclose(f);
    return word;
}

// The text in single quotes, for the tests' own scripts.
std::string quoted(const std::string& text) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so each quote in the text closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

run_result bash(const std::string& script) {
    run_setup shell;
    shell.on_build_machine = true;
    return run_program("/bin/bash", {"bash", "-c", script}, shell);
}

// The command that a line of the advice gives after "例如: ", up to its line's end.
std::string command_in(const std::string& err) {
    const std::string lead = "例如: ";
    std::size_t at = err.find(lead);
    if (at == std::string::npos) return "";
    at += lead.size();
    // Without a line feed after the command, find gives npos, and substr cuts the oversized length
    // down to what is left. A raw line feed inside a printed name would cut the command short
    // here.
    return err.substr(at, err.find('\n', at) - at);
}

// A program that stands for nqbench when the advice is pasted: it writes its arguments, each
// ended by a zero byte.
std::string argument_writer(const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name;
    // The shell's printf, not C++, turns \0 into the zero byte, and it repeats the format for each
    // argument. Run with no arguments it still writes one zero byte, which zero_ended reads as a
    // single empty word.
    write_file(path, "#!/bin/sh\nprintf '%s\\0' \"$@\"\n", 0755);
    return path;
}

// A zero byte cannot occur inside an argument, so names with spaces or line feeds stay whole. Text
// after the last zero byte is dropped: "a", 0, "b", 0 gives the words at 0 and 2, and the search
// from 4 finds no more.
std::vector<std::string> zero_ended(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1) {
        words.push_back(text.substr(at, end - at));
    }
    return words;
}

// The sample, gzipped by the build machine's gzip.
std::string gzipped_sample(const std::string& dir) {
    std::string gz = dir + "/sample.gz";
    // The paths stand in single quotes as they are, without quoted(), so neither dir nor the
    // sample's path may hold a single quote.
    run_result r = bash("gzip -c < '" + std::string(NQBENCH_SAMPLE) + "' > '" + gz + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(gz);
}

// Runs the binary in dir, with its relative paths read from there.
run_result run_in(const std::string& dir, const std::vector<std::string>& argv,
                  const run_setup& setup = {}) {
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    run_result r = run_undecoded(argv, setup);
    EXPECT_EQ(chdir(here), 0);
    return r;
}

}  // namespace

// Each word reads back as its bytes in bash, and is quoted no more than it needs.
TEST(Advice, ShellWordsReadBackAsTheirBytes) {
    struct word_case {
        std::string bytes;
        char form;  // 'p' plain, 'q' single quotes, 'a' $'...'
    };
    const word_case cases[] = {
        {"dump.nq", 'p'},
        {"/data/x-1_2,3+4%5@6:7=8", 'p'},
        {"", 'q'},
        {"my dump's.nq", 'q'},
        {"$HOME `x` \\ \"y\" *?[a] ~ # ; & | < > ( ) { } !", 'q'},
        {"数据 集.nq", 'q'},
        {"数据.nq", 'q'},
        {"line\nfeed", 'a'},
        {"tab\there", 'a'},
        {"cr\r", 'a'},
        {"del\x7f", 'a'},
        {"\x1b[31mred", 'a'},
        {"c1 \xc2\x85", 'a'},
        {"latin1 \xe9t\xe9", 'a'},
        {"cut \xe6\x95", 'a'},
        {"surrogate \xed\xa0\x80", 'a'},
        {"overlong \xc0\xaf", 'a'},
        {"above U+10FFFF \xf4\x90\x80\x80", 'a'},
        {"octal then digit \x01"
         "7",
         'a'},
        {"all of it ' \\ \n \xff 数", 'a'},
    };
    for (const word_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string word = shell_word(c.bytes);
        EXPECT_EQ(word.find('\n'), std::string::npos) << word;
        char form = word.rfind("$'", 0) == 0 ? 'a' : word.rfind('\'', 0) == 0 ? 'q' : 'p';
        EXPECT_EQ(form, c.form) << word;
        run_result r = bash("printf '%s' " + word);
        EXPECT_EQ(r.out, c.bytes) << word;
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST(Advice, FindsOnlyExecutableFilesOnThePath) {
    const std::string a = fresh_dir("path-a"), b = fresh_dir("path-b");
    write_file(a + "/plain-file", "x", 0644);
    ASSERT_EQ(mkdir((a + "/a-directory").c_str(), 0755), 0);
    // The first directory holds a subdirectory of this name, whose mode 0755 has the execute bits
    // too. The search has to pass over it and go on to this regular file.
    write_file(b + "/a-directory", "#!/bin/sh\n", 0755);
    write_file(b + "/runs", "#!/bin/sh\n", 0755);
    struct path_case {
        std::string name;
        std::string path;
        bool found;
    };
    const path_case cases[] = {
        {"runs", b, true},
        {"runs", a + ":" + b, true},
        {"runs", a, false},
        {"runs", "", false},
        {"plain-file", a + ":" + b, false},
        {"a-directory", a, false},
        {"a-directory", a + "::" + b, true},
        {"runs", "/nonexistent:" + b + "/", true},
        {"sh", "/nonexistent", false},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.path);
        EXPECT_EQ(nqbench::find_on_path(c.name.c_str(), c.path.c_str()), c.found);
    }
    // A null path is not an empty one: null falls back to a default path, while "" in the cases
    // above finds nothing.
    EXPECT_TRUE(nqbench::find_on_path("sh", nullptr)) << "the default path holds /bin/sh";
}

// Names a shell takes apart, names with '-' in front, a newline or bytes that are not UTF-8,
// and a program invoked by a path of its own: the printed command, pasted into bash,
// decompresses the file beside it and runs the program as it was invoked on the copy.
TEST(Advice, ThePrintedCommandWorksInAShell) {
    const std::string tools = fresh_dir("tools");
    const std::string sample = read_file(NQBENCH_SAMPLE);
    const std::string gz = gzipped_sample(tools);
    const std::string names[] = {
        "dump.nq.gz",       "-x.nq.gz",
        "--help.gz",        "my dump's \"copy\" $HOME `x` \\.nq.gz",
        "line\nfeed.nq.gz", "latin1 \xe9t\xe9.gz",
        "数据 集.nq.gz",    "no-suffix",
    };
    for (const std::string& name : names) {
        for (bool relative : {false, true}) {
            for (bool full : {false, true}) {
                SCOPED_TRACE(testing::PrintToString(name) + (relative ? " relative" : "") +
                             (full ? " full" : ""));
                const std::string dir = fresh_dir("it's a \"dir\"");
                const std::string program = argument_writer(fresh_dir("bin dir"), "-nq bench");
                write_file(dir + "/" + name, gz);
                std::vector<std::string> argv = {program, relative ? name : dir + "/" + name};
                if (full) argv.push_back("full");
                run_result r = run_in(dir, argv);
                EXPECT_EQ(r.status, 0);
                std::string command = command_in(r.err);
                ASSERT_FALSE(command.empty()) << r.err;
                run_result pasted = bash("cd " + quoted(dir) + " && " + command);
                ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
                std::vector<std::string> words = zero_ended(pasted.out);
                ASSERT_EQ(words.size(), full ? 2u : 1u) << command;
                if (full) {
                    EXPECT_EQ(words[1], "full");
                }
                std::string copy = words[0].rfind("./", 0) == 0 ? words[0].substr(2) : words[0];
                std::string stem = name.substr(
                    0, name.rfind(".gz") == name.size() - 3 ? name.size() - 3 : name.size());
                if (name == "no-suffix") stem += ".nq";
                EXPECT_EQ(copy, relative ? stem : dir + "/" + stem);
                EXPECT_EQ(read_file(copy[0] == '/' ? copy : dir + "/" + copy), sample);
            }
        }
    }
}

// Standard input redirected from a file is named by that file.
TEST(Advice, StandardInputFromAFileIsNamedByTheFile) {
    const std::string dir = fresh_dir("stdin from a file");
    const std::string program = argument_writer(dir, "nqbench");
    const std::string path = dir + "/input.nq.gz";
    write_file(path, gzipped_sample(dir));
    for (const char* name : {"/dev/stdin", "/dev/fd/0"}) {
        SCOPED_TRACE(name);
        run_setup setup;
        setup.stdin_fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(setup.stdin_fd, 0);
        run_result r = run_undecoded({program, name, "full"}, setup);
        close(setup.stdin_fd);
        std::string command = command_in(r.err);
        EXPECT_NE(command.find(dir), std::string::npos) << r.err;
        EXPECT_EQ(command.find("/dev/"), std::string::npos) << r.err;
        run_result pasted = bash(command);
        ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
        EXPECT_EQ(zero_ended(pasted.out), (std::vector<std::string>{dir + "/input.nq", "full"}));
        EXPECT_EQ(read_file(dir + "/input.nq"), read_file(NQBENCH_SAMPLE));
        std::remove((dir + "/input.nq").c_str());
    }
}

// A pipe is told what reading through it costs, and the command in front of it works.
TEST(Advice, APipeIsToldItsCost) {
    const std::string dir = fresh_dir("pipe");
    const std::string program = argument_writer(dir, "nqbench");
    const std::string path = dir + "/input.gz";
    write_file(path, gzipped_sample(dir));
    int fds[2];
    ASSERT_EQ(make_pipe(fds), 0);
    std::string bytes = read_file(path);
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    run_setup setup;
    setup.stdin_fd = fds[0];
    run_result r = run_undecoded({program, "/dev/stdin"}, setup);
    close(fds[0]);
    EXPECT_NE(r.err.find("读文件时的 1.1 到 3.7 倍 (写入管道的程序在另一个处理器上运行时最多), "
                         "最好先解压到文件再读"),
              std::string::npos)
        << r.err;
    std::string command = command_in(r.err);
    ASSERT_EQ(command.rfind("... | ", 0), 0u) << r.err;
    run_result pasted = bash("cat '" + path + "' " + command.substr(3));
    ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
    EXPECT_EQ(zero_ended(pasted.out), (std::vector<std::string>{"/dev/stdin"}));
}

// The decompressor named is the fastest one on the PATH; with none, the fastest with the package
// that brings it.
TEST(Advice, NamesADecompressorOnThePath) {
    const std::string dir = fresh_dir("decompressors");
    const std::string path = dir + "/input.nq.gz";
    write_file(path, gzipped_sample(dir));
    const std::string with_both = fresh_dir("both"), only_gzip = fresh_dir("only-gzip"),
                      none = fresh_dir("none"), not_runnable = fresh_dir("not-runnable");
    for (const std::string& d : {with_both, only_gzip}) write_file(d + "/gzip", "", 0755);
    write_file(with_both + "/pigz", "", 0755);
    write_file(not_runnable + "/pigz", "", 0644);
    struct path_case {
        std::string path;
        std::string reader;
        bool missing;
    };
    const path_case cases[] = {
        {with_both, "pigz -dc ", false},
        {only_gzip, "gzip -dc ", false},
        {not_runnable + ":" + only_gzip, "gzip -dc ", false},
        {none, "pigz -dc ", true},
        {not_runnable, "pigz -dc ", true},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.path);
        run_setup setup;
        setup.env = {"PATH=" + c.path};
        run_result r = run_undecoded({"nqbench", path}, setup);
        EXPECT_EQ(command_in(r.err).rfind(c.reader + path + " > ", 0), 0u) << r.err;
        std::string missing =
            "  本机的 PATH 中没有 pigz 或 gzip; 请先安装, 例如 Debian 的 pigz 软件包\n";
        EXPECT_EQ(r.err.find(missing) != std::string::npos, c.missing) << r.err;
    }
}

// An input whose directory cannot be written is decompressed into TMPDIR when that is a
// directory that can be written, else into /tmp; the command, pasted, makes the copy and runs the
// program on it. Root writes anywhere, so as root the binary runs as nobody.
TEST(Advice, ADirectoryThatCannotBeWrittenSendsTheCopyToTmpdir) {
#if !defined(__linux__) || defined(NQBENCH_EMULATOR)
    GTEST_SKIP() << "runs as another user with Linux's setpriv, natively";
#endif
    const bool root = geteuid() == 0;
    if (root && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
    char ro_template[] = "/tmp/nqbench-read-only-XXXXXX";
    char tmp_template[] = "/tmp/nqbench-tmpdir-XXXXXX";
    ASSERT_NE(mkdtemp(ro_template), nullptr);
    ASSERT_NE(mkdtemp(tmp_template), nullptr);
    const std::string ro = ro_template, tmp = tmp_template;
    // A name of its own, as the copies that go to /tmp share it with every other run.
    const std::string stem = "input-" + ro.substr(ro.rfind('-') + 1);
    const std::string path = ro + "/" + stem + ".nq.gz";
    const std::string not_a_dir = tmp + "/a-file";
    write_file(path, gzipped_sample(fresh_dir("gz")));
    write_file(not_a_dir, "");
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    ASSERT_EQ(chmod(tmp.c_str(), 0777), 0);
    struct tmpdir_case {
        std::string setting;  // the environment's TMPDIR, or none
        std::string copy_dir;
    };
    const tmpdir_case cases[] = {
        {"TMPDIR=" + tmp, tmp},
        {"TMPDIR=" + tmp + "/", tmp},
        {"TMPDIR=", "/tmp"},
        {"", "/tmp"},
        {"TMPDIR=/nonexistent", "/tmp"},
        {"TMPDIR=" + not_a_dir, "/tmp"},
        {"TMPDIR=" + ro, "/tmp"},
    };
    for (const tmpdir_case& c : cases) {
        std::string want = c.copy_dir + "/" + stem + ".nq";
        SCOPED_TRACE(c.setting);
        run_setup setup;
        if (!c.setting.empty()) setup.env = {c.setting};
        run_result r = root ? run_program("/usr/bin/setpriv",
                                          {"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", NQBENCH_BINARY_UNDECODED, path},
                                          setup)
                            : run_undecoded({NQBENCH_BINARY_UNDECODED, path}, setup);
        std::string command = command_in(r.err);
        EXPECT_NE(command.find(" > " + want + " && "), std::string::npos) << r.err;
        EXPECT_EQ(command.substr(command.size() - want.size() - 1), " " + want) << r.err;
        run_result pasted = bash(command);
        EXPECT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
        EXPECT_EQ(pasted.out.rfind("文件: " + want + "\n", 0), 0u) << pasted.out;
        EXPECT_EQ(read_file(want), read_file(NQBENCH_SAMPLE));
        std::remove(want.c_str());
    }
    chmod(ro.c_str(), 0755);
    std::remove(path.c_str());
    std::remove(not_a_dir.c_str());
    rmdir(ro.c_str());
    rmdir(tmp.c_str());
}

// A name that is taken, by a file, a directory or a link that leads nowhere, is never the copy's:
// the advice names the first free one with a number, and pasted, it leaves what was there as
// it was.
TEST(Advice, TheCopyNeverOverwritesAFile) {
    struct taken_case {
        std::string input;
        std::vector<std::string> files;  // there before, each holding its own name
        std::string directory;           // a directory there before, if any
        std::string link;                // a link there before to a file that is not, if any
        std::string copy;
    };
    const taken_case cases[] = {
        {"dump.nq.gz", {"dump.nq"}, "", "", "dump-1.nq"},
        {"dump.nq.gz", {"dump.nq", "dump-1.nq"}, "", "", "dump-2.nq"},
        {"dump.nq.gz", {}, "dump.nq", "", "dump-1.nq"},
        {"dump.nq.gz", {}, "", "dump.nq", "dump-1.nq"},
        {"dump.nq.gz", {"dump-1.nq"}, "", "", "dump.nq"},
        {"no-suffix", {"no-suffix.nq"}, "", "", "no-suffix-1.nq"},
        {"plain.gz", {"plain"}, "", "", "plain-1"},
    };
    const std::string sample = read_file(NQBENCH_SAMPLE);
    for (const taken_case& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.copy);
        const std::string dir = fresh_dir("taken");
        const std::string program = argument_writer(fresh_dir("bin"), "nqbench");
        write_file(dir + "/" + c.input, gzipped_sample(fresh_dir("gz")));
        for (const std::string& f : c.files) write_file(dir + "/" + f, f);
        if (!c.directory.empty()) {
            ASSERT_EQ(mkdir((dir + "/" + c.directory).c_str(), 0755), 0);
        }
        if (!c.link.empty()) {
            ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/" + c.link).c_str()), 0);
        }
        run_result r = run_in(dir, {program, c.input, "full"});
        std::string command = command_in(r.err);
        run_result pasted = bash("cd " + quoted(dir) + " && " + command);
        ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
        EXPECT_EQ(zero_ended(pasted.out), (std::vector<std::string>{c.copy, "full"})) << command;
        EXPECT_EQ(read_file(dir + "/" + c.copy), sample);
        for (const std::string& f : c.files) EXPECT_EQ(read_file(dir + "/" + f), f);
        struct stat st {};
        if (!c.directory.empty()) {
            EXPECT_EQ(stat((dir + "/" + c.directory).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
        if (!c.link.empty()) {
            EXPECT_NE(lstat((dir + "/nowhere").c_str(), &st), 0);
        }
    }
}

// The README's example of the advice and its table of commands are what the binary prints for
// them: a file of each format's magic number, named as there, each decompressor on the PATH.
TEST(Advice, TheReadmeShowsWhatTheBinaryPrints) {
    const std::string readme = read_file(NQBENCH_SOURCE_DIR "/README.md");
    const std::string tools = fresh_dir("decompressors");
    for (const char* name : {"pigz", "lbzip2", "xz", "zstd"})
        write_file(tools + "/" + name, "", 0755);
    struct format_case {
        std::string row;  // the start of its row in the README's table
        std::string suffix;
        std::string magic;
    };
    const format_case formats[] = {
        {"| gzip (`.gz`) |", ".gz", std::string("\x1f\x8b\x08\x00", 4)},
        {"| bzip2 (`.bz2`) |", ".bz2", "BZh91AY&SY"},
        {"| xz (`.xz`) |", ".xz",
         std::string("\xfd"
                     "7zXZ\0\0\x04",
                     8)},
        {"| zstd (`.zst`) |", ".zst", std::string("\x28\xb5\x2f\xfd\x00", 5)},
    };
    // The example: the run it is of, and the line of standard error it shows.
    const std::string run_lead = "For `nqbench ";
    std::size_t at = readme.find(run_lead);
    ASSERT_NE(at, std::string::npos) << "the README names the run of its example";
    at += run_lead.size();
    std::string example_run = readme.substr(at, readme.find('`', at) - at);
    at = readme.find("\n警告: ", at);
    ASSERT_NE(at, std::string::npos);
    std::string example = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
    std::vector<std::string> words;
    for (std::size_t w = 0, end; w <= example_run.size(); w = end + 1) {
        end = example_run.find(' ', w);
        if (end == std::string::npos) end = example_run.size();
        words.push_back(example_run.substr(w, end - w));
    }
    ASSERT_FALSE(words.empty());
    for (const format_case& f : formats) {
        SCOPED_TRACE(f.row);
        const std::string dir = fresh_dir("readme");
        write_file(dir + "/dump.nq" + f.suffix, f.magic + "\n");
        run_setup setup;
        setup.env = {"PATH=" + tools};
        run_result full = run_in(dir, {"nqbench", "dump.nq" + f.suffix, "full"}, setup);
        std::size_t row = readme.find("\n" + f.row);
        ASSERT_NE(row, std::string::npos);
        std::string line = readme.substr(row + 1, readme.find('\n', row + 1) - row - 1);
        std::size_t open = line.rfind('`', line.size() - 3);
        std::size_t before = line.rfind('`', open - 1);
        ASSERT_NE(before, std::string::npos) << line;
        EXPECT_EQ(line.substr(before + 1, open - before - 1), command_in(full.err)) << line;
        if (f.suffix == words[0].substr(words[0].rfind('.'))) {
            std::vector<std::string> argv = {"nqbench"};
            argv.insert(argv.end(), words.begin(), words.end());
            run_result r = run_in(dir, argv, setup);
            EXPECT_EQ(r.err, example + "\n") << example_run;
        }
    }
}

// Words the user asks for are answered on standard error; the report and the exit status are
// what any path that cannot be opened gives.
TEST(Advice, VersionHelpAndSwappedWords) {
    const std::string usage =
        "Usage: ./x/nq <nquads-file> [fast|full]\n"
        "  fast: 快速计数（默认）\n"
        "  full: 完整解析\n";
    for (const char* word : {"--help", "-h"}) {
        run_result r = run_undecoded({"./x/nq", word});
        expect_report(r.out, word, "快速计数", "", -1);
        EXPECT_EQ(r.err, error_line("fopen", ENOENT) + usage);
        EXPECT_EQ(r.status, 0);
    }

    run_result r = run_undecoded({"nqbench", "--version", "full"});
    expect_report(r.out, "--version", "完整解析", "", -1);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = report::lines_of(r.err);
    ASSERT_EQ(lines.size(), 5u) << r.err;
    EXPECT_EQ(lines[0] + "\n", error_line("fopen", ENOENT));
    EXPECT_EQ(lines[1], "nqbench " NQBENCH_PROJECT_VERSION);
#if defined(__clang__)
    EXPECT_EQ(lines[2].rfind("编译器: clang " + std::to_string(__clang_major__) + ".", 0), 0u);
#else
    EXPECT_EQ(lines[2], "编译器: g++ " __VERSION__);
#endif
    // The level that the library runs here: the binary links the same one.
    EXPECT_EQ(lines[3], std::string("代码路径: ") + nqbench::running_level_name());
    // The formats read decoded: none in this build, those of the library in the binary's.
    EXPECT_EQ(lines[4], "解压: 无");
    std::string decoded = "解压:";
    for (const char* format : {"gzip", "bzip2", "xz", "zstd"}) {
        if (nqbench::decodes(format)) decoded += std::string(" ") + format;
    }
    lines = report::lines_of(run_nqbench({"nqbench", "--version"}).err);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], decoded == "解压:" ? "解压: 无" : decoded);

    const std::string dir = fresh_dir("swapped");
    const std::string program = argument_writer(dir, "my nqbench");
    const std::string file = dir + "/-dump's.nq";
    write_file(file, "<s> <p> <o> .\n");
    for (const char* mode : {"full", "fast"}) {
        SCOPED_TRACE(mode);
        r = run_in(dir, {program, mode, "-dump's.nq"});
        expect_report(r.out, mode, "快速计数", "", -1);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("既不是 fast 也不是 full"), std::string::npos) << r.err;
        std::string command = command_in(r.err);
        run_result pasted = bash("cd " + quoted(dir) + " && " + command);
        ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.err;
        EXPECT_EQ(zero_ended(pasted.out), (std::vector<std::string>{"./-dump's.nq", mode}));
    }
    // A mode word for a path, and a next word that does not open either: the slip of the next
    // word is told as ever.
    r = run_undecoded({"nqbench", "full", "/nonexistent/x.nq"});
    EXPECT_EQ(r.err, error_line("fopen", ENOENT) +
                         "注意: 模式 \"/nonexistent/x.nq\" 既不是 fast 也不是 full, "
                         "运行的是快速计数\n");
}

// The advice for a file, by the file's name and kind: the copy is named by the name less its
// format's suffix, or with ".nq" added where there is no suffix to take off (a name that is
// only a suffix has no name before it); an input that is no regular file (a FIFO, drained by
// the run) gets the pipe's advice, whatever its name.
TEST(Advice, TheCopyIsNamedByTheFileAndOnlyAFileGetsOne) {
    const std::string tools = fresh_dir("decompressors");
    write_file(tools + "/pigz", "", 0755);
    struct name_case {
        const char* name;
        bool fifo;
        const char* copy;  // null: the pipe's advice
    };
    const name_case cases[] = {
        {"x.gz", false, "x"},         {"dump.nq.gz", false, "dump.nq"},
        {".gz", false, ".gz.nq"},     {"gz", false, "gz.nq"},
        {"x.zst", false, "x"},        {".zst", false, ".zst.nq"},
        {"fifo.gz", true, nullptr},   {"fifo", true, nullptr},
    };
    for (const name_case& c : cases) {
        const std::string dir = fresh_dir("names");
        const std::string file = dir + "/" + c.name;
        if (c.fifo) {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
        } else {
            write_file(file, "\x1f\x8b\x08\x00");
        }
        for (bool relative : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (relative ? ", relative" : ""));
            const std::string path = relative ? c.name : file;
            char here[4096];
            ASSERT_NE(getcwd(here, sizeof here), nullptr);
            ASSERT_EQ(chdir(dir.c_str()), 0);
            const nqbench::advice_context run{"nqbench", path.c_str(), "", tools.c_str(), nullptr};
            std::FILE* f = std::tmpfile();
            nqbench::write_compression_advice(f, run, "gzip");
            EXPECT_EQ(chdir(here), 0);
            std::rewind(f);
            std::string advice;
            for (int ch; (ch = std::fgetc(f)) != EOF;) advice += static_cast<char>(ch);
            std::fclose(f);
            std::string want;
            if (c.copy == nullptr) {
                want = "警告: " + path +
                       " 读到的是 gzip 压缩数据, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                       "经管道读入时报告的时间是读文件时的 1.1 到 3.7 倍 "
                       "(写入管道的程序在另一个处理器上运行时最多), 最好先解压到文件再读; "
                       "或在管道中先解压, 例如: ... | pigz -dc | nqbench /dev/stdin\n";
            } else {
                const std::string copy = relative ? c.copy : dir + "/" + c.copy;
                want = "警告: " + path +
                       " 是 gzip 压缩文件, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                       "请先解压到文件再读, 例如: pigz -dc " +
                       path + " > " + copy + " && nqbench " + copy + "\n";
            }
            EXPECT_EQ(advice, want);
        }
    }
}

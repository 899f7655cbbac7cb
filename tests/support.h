// Fixtures shared by the tests: files with given bytes, a page that ends where a text ends,
// and runs of the built binary.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed at exit.
std::string temp_dir();

// Writes bytes to a new file in temp_dir() and returns its path.
std::string write_temp_file(const std::string& bytes);

// Copies text so that its terminator is the last readable byte before an unmapped page, and
// returns the copy; it stays valid until the next call on the same thread.
const char* copy_before_guard_page(const std::string& text);

// Copies text and its terminator to a heap block of exactly that size plus `padding` bytes of
// junk, so that AddressSanitizer and valgrind see any read past the block. The junk repeats
// `junk`: by default '"' and '>', which a scan that read past the terminator would stop at and
// report; 'x' stops no scan, so that one that starts past the terminator runs off the block.
std::unique_ptr<char[]> copy_to_heap(const std::string& text, std::size_t padding = 0,
                                     const std::string& junk = "\">");

struct run_result {
    std::string out;
    std::string err;
    int status;     // exit status, or 128 + signal
    long peak_kib;  // peak resident memory
};

// How the run's standard input and output are set up.
struct run_setup {
    int stdin_fd = -1;                  // standard input from this descriptor, else /dev/null
    const char* stdout_path = nullptr;  // standard output to this file, else captured
    bool close_stdout = false;          // standard output closed
    std::vector<std::string> env;       // NAME=VALUE settings added to the environment
    int stack_kib = 0;                  // the stack limit (ulimit -s) of the run, else as is
    bool on_build_machine = false;      // a program of the build machine's, never emulated
};

// Runs a built program with these arguments (argv[0] included; under a stack limit, the
// program is invoked by its path).
run_result run_program(const char* program, const std::vector<std::string>& argv,
                       const run_setup& setup = {});

inline run_result run_nqbench(const std::vector<std::string>& argv, const run_setup& setup = {}) {
    return run_program(NQBENCH_BINARY, argv, setup);
}

// The binary as a build that decodes no compressed format runs.
inline run_result run_undecoded(const std::vector<std::string>& argv,
                                const run_setup& setup = {}) {
    return run_program(NQBENCH_BINARY_UNDECODED, argv, setup);
}

std::string read_file(const std::string& path);

// Writes bytes into a descriptor in pieces of random sizes (the same each run), as a writer on
// the other end of a pipe may, then closes it; stops early where the reader has gone.
void write_in_pieces(int fd, const std::string& bytes);

// What perror(what) writes for the error: built from strerror, so that it holds for any C
// library's wording.
std::string error_line(const char* what, int error);

// pipe(), with both ends closed on exec, so that a spawned child holds neither unless it is
// handed one. Returns 0, or -1 as pipe does.
int make_pipe(int fds[2]);

struct pass_run {
    std::int64_t result;
    std::string out;  // what the pass wrote to standard output
};

template <typename Pass>
pass_run run_pass(Pass pass, const std::string& path) {
    testing::internal::CaptureStdout();
    std::int64_t result = pass(path.c_str());
    std::fflush(stdout);
    return {result, testing::internal::GetCapturedStdout()};
}

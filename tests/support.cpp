/*
 * Creates inputs for tests, runs programs on them and collects what they print. Scratch files live
 * in one directory per process, which is made on first use and shared by the input writer and the
 * program runner; serial numbers keep their names apart. A run sends its output to files there
 * instead of pipes, so the parent can wait for the child first and read afterwards without either
 * blocking on a full pipe. Failed setup of the directory or the guard page aborts the process.
 */
#include "support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

std::string temp_dir() {
    struct scratch {
        std::string path;
        ~scratch() { std::filesystem::remove_all(path); }
    };
    static const scratch dir{[] {
        // mkdtemp overwrites the X characters in place, so pattern holds the real path once it
        // succeeds.
        std::string pattern = std::filesystem::temp_directory_path() / "nqbench-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }()};
    return dir.path;
}

std::string write_temp_file(const std::string& bytes) {
    static int serial = 0;
    std::string path =
        temp_dir() + "/input-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".nq";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const char* copy_before_guard_page(const std::string& text) {
    // Each thread maps its two pages once and reuses them, so a later call overwrites the earlier
    // copy.
    static thread_local char* pages = [] {
        long page = sysconf(_SC_PAGESIZE);
        void* p = mmap(nullptr, static_cast<std::size_t>(page) * 2, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        char* base = static_cast<char*>(p);
        if (mprotect(base + page, static_cast<std::size_t>(page), PROT_NONE) != 0) std::abort();
        return base;
    }();
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (text.size() + 1 > page) std::abort();
    // With a page of 4096 bytes and a text of 5, the copy starts at offset 4090 and its terminator
    // lands at 4095, the last byte before the protected page.
    char* copy = pages + page - text.size() - 1;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::unique_ptr<char[]> copy_to_heap(const std::string& text, std::size_t padding,
                                     const std::string& junk) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1 + padding]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    // junk may be empty only when padding is 0, since its size is the divisor here.
    for (std::size_t i = 0; i < padding; ++i) copy[text.size() + 1 + i] = junk[i % junk.size()];
    return copy;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string error_line(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error) + "\n";
}

int make_pipe(int fds[2]) {
    if (pipe(fds) != 0) return -1;
    for (int i = 0; i < 2; ++i) {
        if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) return -1;
    }
    return 0;
}

run_result run_program(const char* binary, const std::vector<std::string>& argv,
                       const run_setup& setup) {
    static int serial = 0;
    std::string base = temp_dir() + "/run-" + std::to_string(++serial);
    std::string out = base + ".out";
    std::string err = base + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.stdin_fd >= 0) {
        // The duplicate at descriptor 0 does not inherit close-on-exec, so an end from make_pipe
        // still reaches the program as its input.
        posix_spawn_file_actions_adddup2(&actions, setup.stdin_fd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (setup.close_stdout) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        const char* to = setup.stdout_path != nullptr ? setup.stdout_path : out.c_str();
        posix_spawn_file_actions_addopen(&actions, 1, to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // The command: the program itself, or, in a cross build, the emulator running it, with the
    // settings for the program's environment alone and its own argv[0]. A stack limit is set by
    // a shell that then becomes the command.
    std::vector<std::string> command = {binary};
    std::vector<std::string> settings = setup.env;
    std::vector<std::string> words = {argv.at(0)};
#if defined(NQBENCH_EMULATOR)
    if (!setup.on_build_machine) {
        command = {NQBENCH_EMULATOR, "-L", NQBENCH_TARGET_ROOT, "-0", argv.at(0)};
        for (const std::string& e : setup.env) command.insert(command.end(), {"-E", e});
        command.push_back(binary);
        settings.clear();
        words = command;
    }
#endif
    if (setup.stack_kib > 0) {
        words = {"sh", "-c",
                 "ulimit -s " + std::to_string(setup.stack_kib) + " && exec \"$0\" \"$@\""};
        // The shell takes the first word after the script as $0 and the rest as "$@", so its exec
        // runs the command with its arguments intact.
        words.insert(words.end(), command.begin(), command.end());
        command[0] = "/bin/sh";
    }
    words.insert(words.end(), argv.begin() + 1, argv.end());
    std::vector<char*> args;
    // These pointers refer into words, which must not change until the spawn is done.
    for (const std::string& a : words) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The settings replace what the environment holds under their names.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string& s : settings) {
            // The compared length includes the '=': LANG=C gives 5, which replaces LANG=en but
            // leaves LANGUAGE=en. A setting must contain '=', as a length of 0 would match every
            // variable.
            std::size_t name = s.find('=') + 1;
            replaced = replaced || std::strncmp(*e, s.c_str(), name) == 0;
        }
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& e : settings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    pid_t pid = 0;
    int spawned =
        posix_spawnp(&pid, command[0].c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn reports its reason in err with status -1, which no finished run yields.
    if (spawned != 0) return {"", std::strerror(spawned), -1, 0};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A run killed by signal 11 gives 139.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#if defined(__APPLE__)
    long peak_kib = static_cast<long>(usage.ru_maxrss / 1024);  // bytes there
#else
    long peak_kib = static_cast<long>(usage.ru_maxrss);  // KiB on Linux and the BSDs
#endif
    // Where standard output was closed or sent elsewhere, the .out file was never created and
    // reads as an empty string.
    return {read_file(out), read_file(err), code, peak_kib};
}

void write_in_pieces(int fd, const std::string& bytes) {
    std::mt19937 rng(5);
    for (std::size_t at = 0; at < bytes.size();) {
        // Pieces range from 1 to 70000 bytes, cut to what remains.
        std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + rng() % 70000);
        ssize_t wrote = write(fd, bytes.data() + at, piece);
        if (wrote <= 0) break;  // the reader stopped early
        at += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

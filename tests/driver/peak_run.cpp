// Runs a program and then writes its peak resident memory on standard error, as the last line
// "peak_kib N":
//   nqbench_peak_run PROGRAM ARG...
// The program is forked from this small process, not spawned from the test's: a child spawned
// with vfork, as posix_spawn does, inherits its parent's peak as its own, which hides the
// program's behind the test's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    pid_t pid = fork();
    if (pid < 0) return 3;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 4;
#if defined(__APPLE__)
    long peak_kib = static_cast<long>(usage.ru_maxrss / 1024);  // bytes there
#else
    long peak_kib = static_cast<long>(usage.ru_maxrss);
#endif
    std::fprintf(stderr, "peak_kib %ld\n", peak_kib);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

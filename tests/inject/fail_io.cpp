// Preloaded into a run of the binary to fail its system calls where a test says:
//   NQBENCH_FAIL_READ_AT=N   reads from descriptors above 2 deliver N bytes in all, then fail
//                            with EIO, as a disk that fails at byte N does
//   NQBENCH_FAIL_ERRNO=E     they fail with errno E instead
//   NQBENCH_FAIL_TIMES=K     they fail K times in a row, then deliver the rest; with EAGAIN
//                            each failure lasts, as on a non-blocking input with nothing to
//                            read yet, until the program polls (1000 reads without a poll
//                            fail with EIO, as an input that gives up, so that a program that
//                            spins stops)
//   NQBENCH_FAIL_POLL=E      the program's first poll fails with errno E
//   NQBENCH_NONBLOCK=1       descriptors above 2 are made non-blocking at their first read
//   NQBENCH_READ_UNIT=U      a read of a count that is not a multiple of U fails with EINVAL,
//                            as pseudo-files that insist on aligned reads do
//   NQBENCH_FAIL_MMAP=1      anonymous mappings fail with ENOMEM
//   NQBENCH_FAIL_MMAP_SKIP=S the first S of them succeed all the same (S=1: a pass's own
//                            memory is mapped, and a decoder's after it is not)
//   NQBENCH_FAIL_THREAD=1    pthread_create fails with EAGAIN, as where no thread can be had
//   NQBENCH_HIDE_LIBRARY=L   dlopen of L fails, as where the library is not installed
//   NQBENCH_CLOCK="A B"      clock() returns A, then B from then on, and so does
//                            clock_gettime's processor time, in microseconds; where clock_t
//                            has 32 bits, clock() wraps as the C library's does
//   NQBENCH_THREAD_CLOCK="A B"  as NQBENCH_CLOCK, for clock_gettime's thread time (the same
//                            two readings for every thread)
// The C library's own reads and mappings do not come through here, only the program's.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : -1;
}

long delivered = 0;
long failures = 0;          // failed reads answered so far
bool pending = false;       // an EAGAIN answered that no poll has ended yet
bool waited = false;        // the program polled since the last failed read
long reads_unwaited = 0;    // reads answered again since that EAGAIN, with no poll between
int made_nonblocking = -1;  // the last descriptor made non-blocking

// Read once the program is about to start: a sanitizer's runtime may call in earlier, before
// the environment can be read.
long fail_mmap = -1;
long mmap_skip = 0;
__attribute__((constructor)) void read_settings() {
    fail_mmap = setting("NQBENCH_FAIL_MMAP");
    mmap_skip = setting("NQBENCH_FAIL_MMAP_SKIP");
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    static auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    static const long fail_at = setting("NQBENCH_FAIL_READ_AT");
    static const long unit = setting("NQBENCH_READ_UNIT");
    static const long fail_errno = setting("NQBENCH_FAIL_ERRNO");
    static const long times = setting("NQBENCH_FAIL_TIMES");
    static const long nonblock = setting("NQBENCH_NONBLOCK");
    if (fd > 2 && nonblock > 0 && fd != made_nonblocking) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        made_nonblocking = fd;
    }
    if (fd > 2 && unit > 0 && count % static_cast<size_t>(unit) != 0) {
        errno = EINVAL;
        return -1;
    }
    if (fd <= 2 || fail_at < 0) return real(fd, buf, count);
    const int error = fail_errno > 0 ? static_cast<int>(fail_errno) : EIO;
    if (pending) {
        if (!waited) {
            errno = ++reads_unwaited > 1000 ? EIO : EAGAIN;
            return -1;
        }
        pending = false;
    } else if (delivered >= fail_at && (times < 0 || failures < times)) {
        ++failures;
        pending = error == EAGAIN;
        waited = false;
        reads_unwaited = 0;
        errno = error;
        return -1;
    }
    // Up to byte N while the failures are to come; all of the rest once they have been.
    size_t left = delivered < fail_at ? static_cast<size_t>(fail_at - delivered) : count;
    ssize_t got = real(fd, buf, count < left ? count : left);
    if (got > 0) delivered += got;
    return got;
}

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
    static auto real =
        reinterpret_cast<int (*)(struct pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
    static const long fail_errno = setting("NQBENCH_FAIL_POLL");
    static bool failed = false;
    if (fail_errno > 0 && !failed) {
        failed = true;
        errno = static_cast<int>(fail_errno);
        return -1;
    }
    waited = true;
    return real(fds, n, timeout);
}

// With 64-bit file offsets on a 32-bit system, glibc's headers name this definition mmap64, and
// the program calls that.
#if defined(__GLIBC__) && defined(__USE_FILE_OFFSET64) && !defined(__OFF_T_MATCHES_OFF64_T)
constexpr const char* mmap_name = "mmap64";
#else
constexpr const char* mmap_name = "mmap";
#endif

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    static auto real = reinterpret_cast<void* (*)(void*, size_t, int, int, int, off_t)>(
        dlsym(RTLD_NEXT, mmap_name));
    if (fail_mmap > 0 && (flags & MAP_ANONYMOUS) != 0 && mmap_skip-- <= 0) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real(addr, length, prot, flags, fd, offset);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
    static auto real = reinterpret_cast<int (*)(pthread_t*, const pthread_attr_t*,
                                                void* (*)(void*), void*)>(
        dlsym(RTLD_NEXT, "pthread_create"));
    static const long fail = setting("NQBENCH_FAIL_THREAD");
    if (fail > 0) return EAGAIN;
    return real(thread, attr, start, arg);
}

extern "C" void* dlopen(const char* name, int flags) {
    static auto real = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
    const char* hidden = std::getenv("NQBENCH_HIDE_LIBRARY");
    if (hidden != nullptr && name != nullptr && std::strcmp(name, hidden) == 0) return nullptr;
    return real(name, flags);
}

// The setting's first time for the first call of a clock, its second for the later ones.
const char* clock_setting(const char* name, int* calls) {
    const char* ticks = std::getenv(name);
    if (ticks == nullptr) return nullptr;
    const char* second = ticks;
    while (*second != 0 && *second != ' ') ++second;
    return (*calls)++ == 0 || *second == 0 ? ticks : second + 1;
}

extern "C" clock_t clock() {
    static auto real = reinterpret_cast<clock_t (*)()>(dlsym(RTLD_NEXT, "clock"));
    static int calls = 0;
    const char* ticks = clock_setting("NQBENCH_CLOCK", &calls);
    if (ticks == nullptr) return real();
    return static_cast<clock_t>(std::atoll(ticks));
}

extern "C" int clock_gettime(clockid_t id, timespec* now) {
    static auto real =
        reinterpret_cast<int (*)(clockid_t, timespec*)>(dlsym(RTLD_NEXT, "clock_gettime"));
    static int calls = 0;
    static int thread_calls = 0;
    const char* ticks = id == CLOCK_PROCESS_CPUTIME_ID ? clock_setting("NQBENCH_CLOCK", &calls)
                        : id == CLOCK_THREAD_CPUTIME_ID
                            ? clock_setting("NQBENCH_THREAD_CLOCK", &thread_calls)
                            : nullptr;
    if (ticks == nullptr) return real(id, now);
    // A part of a microsecond too, which the reading drops.
    long long microseconds = std::atoll(ticks);
    now->tv_sec = static_cast<time_t>(microseconds / 1000000);
    now->tv_nsec = static_cast<long>(microseconds % 1000000 * 1000 + 999);
    return 0;
}

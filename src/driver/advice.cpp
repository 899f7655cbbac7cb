#include "advice.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/bytes.h"

namespace nqbench {

namespace {

#if defined(PATH_MAX)
constexpr std::size_t path_room = PATH_MAX;
#else
constexpr std::size_t path_room = 4096;
#endif

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Bytes that no shell takes apart, wherever they stand in a word.
bool is_plain(unsigned b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
           (b != 0 && std::strchr("%+,-./:=@_", static_cast<int>(b)) != nullptr);
}

// The length of the UTF-8 sequence at p[0, n) that a terminal shows as a character: 1 for a
// printable ASCII byte, 2 to 4 for a well-formed sequence (no overlong form, no surrogate,
// nothing above U+10FFFF) that is not a C1 control; 0 for anything else.
std::size_t printable_length(const char* p, std::size_t n) {
    unsigned b = byte_at(p);
    if (b < 0x80) return b >= 0x20 && b != 0x7f ? 1 : 0;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the second byte's range
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2;
        if (b == 0xc2) low = 0xa0;  // U+0080 to U+009F are the C1 controls
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        if (b == 0xe0) low = 0xa0;
        if (b == 0xed) high = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        if (b == 0xf0) low = 0x90;
        if (b == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (n < length || byte_at(p + 1) < low || byte_at(p + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte_at(p + i) & 0xc0) != 0x80) return 0;
    }
    return length;
}

void write_ansi_c_word(std::FILE* out, const char* p, std::size_t n) {
    std::fputs("$'", out);
    for (std::size_t i = 0; i < n;) {
        std::size_t length = printable_length(p + i, n - i);
        unsigned b = byte_at(p + i);
        if (b == '\\' || b == '\'') {
            std::fputc('\\', out);
            std::fputc(static_cast<int>(b), out);
        } else if (b == '\n') {
            std::fputs("\\n", out);
        } else if (b == '\t') {
            std::fputs("\\t", out);
        } else if (length == 0) {
            // Three octal digits always, so that a digit after it is not read as a fourth.
            std::fprintf(out, "\\%03o", b);
        } else {
            std::fwrite(p + i, 1, length, out);
            i += length;
            continue;
        }
        ++i;
    }
    std::fputc('\'', out);
}

}  // namespace

void write_shell_word(std::FILE* out, const char* p, std::size_t n) {
    bool plain = n > 0;
    bool printable = true;
    for (std::size_t i = 0; i < n;) {
        std::size_t length = printable_length(p + i, n - i);
        plain = plain && is_plain(byte_at(p + i));
        printable = printable && length > 0;
        i += length > 0 ? length : 1;
    }
    if (plain) {
        std::fwrite(p, 1, n, out);
        return;
    }
    if (!printable) return write_ansi_c_word(out, p, n);
    std::fputc('\'', out);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\'') {
            std::fputs("'\\''", out);
        } else {
            std::fputc(p[i], out);
        }
    }
    std::fputc('\'', out);
}

void write_path_word(std::FILE* out, const char* path) {
    if (path[0] == '-') std::fputs("./", out);
    write_shell_word(out, path, std::strlen(path));
}

bool find_on_path(const char* name, const char* search_path) {
    // Where PATH is not set, what POSIX systems search by default.
    const char* dir = search_path != nullptr ? search_path : "/usr/bin:/bin";
    char file[path_room];
    for (;;) {
        const char* end = std::strchr(dir, ':');
        std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - dir) : std::strlen(dir);
        int n = length == 0 ? std::snprintf(file, sizeof file, "%s", name)
                            : std::snprintf(file, sizeof file, "%.*s/%s", static_cast<int>(length),
                                            dir, name);
        struct stat st {};
        if (n > 0 && static_cast<std::size_t>(n) < sizeof file && stat(file, &st) == 0 &&
            S_ISREG(st.st_mode) && access(file, X_OK) == 0) {
            return true;
        }
        if (end == nullptr) return false;
        dir = end + 1;
    }
}

namespace {

struct decompressor {
    const char* format;
    const char* program;
    const char* options;
    const char* package;  // Debian's
};

// Each format's decompressors, the fastest first: pigz and lbzip2 decompress on several cores.
constexpr decompressor decompressors[] = {
    {"gzip", "pigz", "-dc", "pigz"},      {"gzip", "gzip", "-dc", "gzip"},
    {"bzip2", "lbzip2", "-dc", "lbzip2"}, {"bzip2", "pbzip2", "-dc", "pbzip2"},
    {"bzip2", "bzip2", "-dc", "bzip2"},   {"xz", "xz", "-dc -T0", "xz-utils"},
    {"zstd", "zstd", "-dc", "zstd"},
};

// The fastest decompressor of the format on the PATH; else the fastest of all, and *found is
// false.
const decompressor* choose_decompressor(const char* format, const char* search_path, bool* found) {
    const decompressor* fastest = nullptr;
    for (const decompressor& d : decompressors) {
        if (std::strcmp(d.format, format) != 0) continue;
        if (fastest == nullptr) fastest = &d;
        if (find_on_path(d.program, search_path)) {
            *found = true;
            return &d;
        }
    }
    *found = false;
    return fastest != nullptr ? fastest : &decompressors[0];
}

// Says which decompressors of the format the PATH lacks, and the package of the fastest.
void write_missing_decompressor(std::FILE* out, const decompressor* fastest) {
    std::fputs("  本机的 PATH 中没有 ", out);
    const char* separator = "";
    for (const decompressor& d : decompressors) {
        if (std::strcmp(d.format, fastest->format) != 0) continue;
        std::fprintf(out, "%s%s", separator, d.program);
        separator = " 或 ";
    }
    std::fprintf(out, "; 请先安装, 例如 Debian 的 %s 软件包\n", fastest->package);
}

// The name of the file that path reads: path itself; or, for a name of a descriptor
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N) that a file was redirected to, that file's own
// name, where the system tells it and it still names the same file. Null when there is no
// name to give.
const char* name_of_file(const char* path, const struct stat& st, char* resolved) {
    if (!starts_with(path, "/dev/") && !starts_with(path, "/proc/")) return path;
    if (realpath(path, resolved) == nullptr) return nullptr;
    struct stat named {};
    if (starts_with(resolved, "/proc/") || starts_with(resolved, "/dev/fd/") ||
        starts_with(resolved, "/dev/std") || stat(resolved, &named) != 0 ||
        named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        return nullptr;
    }
    return resolved;
}

// A directory that a copy can be written into: one that exists, is a directory, and can be
// written and entered.
bool writable_dir(const char* dir) {
    struct stat st {};
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK | X_OK) == 0;
}

// Whether a name is taken: by a file, a directory, or a link, dangling or not, which the
// copy's redirection would write through.
bool taken(const char* name) {
    struct stat st {};
    return lstat(name, &st) == 0 || errno != ENOENT;
}

// Where to decompress the file: the name without the format's usual suffix, or with ".nq"
// added when it has none; beside the file when its directory can be written, else in a TMPDIR
// that can be, else in /tmp, else in the working directory. A name that is taken gets a number
// before its ".nq" ("dump-1.nq"), the first that is free, so that the pasted command overwrites
// nothing. False when no such name fits in `room` bytes.
bool decompressed_name(const char* file, const char* tmpdir, char* name, std::size_t room) {
    std::size_t n = std::strlen(file);
    const char* slash = std::strrchr(file, '/');
    std::size_t base = slash != nullptr ? static_cast<std::size_t>(slash - file) + 1 : 0;
    std::size_t stem = n;
    const char* added = ".nq";
    for (const char* suffix : {".gz", ".bz2", ".xz", ".zst"}) {
        std::size_t s = std::strlen(suffix);
        if (n - base > s && std::strcmp(file + n - s, suffix) == 0) {
            stem = n - s;
            added = "";
            break;
        }
    }
    // The number goes before a ".nq" that ends the name, the one added or the stem's own.
    const char* ending = added;
    if (ending[0] == '\0' && stem - base > 3 && std::strncmp(file + stem - 3, ".nq", 3) == 0) {
        stem -= 3;
        ending = ".nq";
    }
    char dir[path_room];
    int got = base == 0 ? std::snprintf(dir, sizeof dir, ".")
              : base == 1
                  ? std::snprintf(dir, sizeof dir, "/")
                  : std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(base - 1), file);
    if (got < 0 || static_cast<std::size_t>(got) >= sizeof dir) return false;
    // The directory, written in front of the file's own name: none when the copy goes beside
    // the file, whose path already holds its directory, or into the working directory.
    const char* to = "";
    std::size_t from = 0;
    if (!writable_dir(dir)) {
        from = base;
        if (tmpdir != nullptr && tmpdir[0] != '\0' && writable_dir(tmpdir)) {
            to = tmpdir;
        } else if (writable_dir("/tmp")) {
            to = "/tmp";
        }
    }
    const char* separator = to[0] == '\0' || to[std::strlen(to) - 1] == '/' ? "" : "/";
    for (long number = 0; number < 1000; ++number) {
        char serial[24] = "";
        if (number > 0) std::snprintf(serial, sizeof serial, "-%ld", number);
        got = std::snprintf(name, room, "%s%s%.*s%s%s", to, separator,
                            static_cast<int>(stem - from), file + from, serial, ending);
        if (got < 0 || static_cast<std::size_t>(got) >= room) return false;
        if (!taken(name)) return true;
    }
    return false;
}

}  // namespace

void write_compression_advice(std::FILE* out, const advice_context& run, const char* compression) {
    bool found = false;
    const decompressor* d = choose_decompressor(compression, run.search_path, &found);
    struct stat st {};
    char resolved[path_room];
    char copy[path_room + 64];
    const char* file = nullptr;
    if (stat(run.path, &st) == 0 && S_ISREG(st.st_mode))
        file = name_of_file(run.path, st, resolved);
    std::fputs("警告: ", out);
    write_shell_word(out, run.path, std::strlen(run.path));
    if (file == nullptr || !decompressed_name(file, run.tmpdir, copy, sizeof copy)) {
        std::fprintf(out,
                     " 读到的是 %s 压缩数据, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                     "经管道读入时报告的时间是读文件时的 1.1 到 3.7 倍 "
                     "(写入管道的程序在另一个处理器上运行时最多), 最好先解压到文件再读; "
                     "或在管道中先解压, 例如: ... | %s %s | ",
                     compression, d->program, d->options);
        write_path_word(out, run.program);
        std::fprintf(out, " /dev/stdin%s\n", run.mode);
    } else {
        std::fprintf(out,
                     " 是 %s 压缩文件, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                     "请先解压到文件再读, 例如: %s %s ",
                     compression, d->program, d->options);
        write_path_word(out, file);
        std::fputs(" > ", out);
        write_path_word(out, copy);
        std::fputs(" && ", out);
        write_path_word(out, run.program);
        std::fputc(' ', out);
        write_path_word(out, copy);
        std::fprintf(out, "%s\n", run.mode);
    }
    if (!found) write_missing_decompressor(out, d);
}

}  // namespace nqbench

#include "line_source.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace nqbench {

int open_lines(line_source* src, const char* path, char* storage, std::size_t size,
               break_map* breaks) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return errno;
    *src = line_source{.file = file,
                       .storage = storage,
                       .storage_end = storage + size - storage_slack,
                       .next = storage,
                       .filled = storage,
                       .breaks = breaks,
                       .held = nullptr,
                       .held_byte = 0,
                       .at_end = 0,
                       .error = 0,
                       .level = running_level(),
                       .compression = nullptr,
                       .started = 0};
    return 0;
}

void fill_storage(line_source* src, std::size_t want) {
    // The tail goes where the bytes read after it start on a cache line: with reads of whole
    // units from a file, those then start on a page of the page cache, and the kernel's copy
    // runs aligned at both ends, which measured markedly less system time than a misaligned copy.
    // (A storage too small to spare the lead, as some tests use, goes without.)
    auto kept = static_cast<std::size_t>(src->filled - src->next);
    std::size_t lead = (0 - reinterpret_cast<std::uintptr_t>(src->storage + kept)) & 63;
    if (kept + lead + read_unit > static_cast<std::size_t>(src->storage_end - src->storage)) {
        lead = 0;
    }
    std::memmove(src->storage + lead, src->next, kept);
    // Blanks, which no pass looks for, stand in the lead.
    std::memset(src->storage, ' ', lead);
    src->next = src->storage + lead;
    src->filled = src->next + kept;
    while (static_cast<std::size_t>(src->filled - src->next) < want) {
        auto room = static_cast<std::size_t>(src->storage_end - src->filled);
        ssize_t got = ::read(fileno(src->file), src->filled,
                             room >= read_unit ? room / read_unit * read_unit : room);
        if (got > 0) {
            src->filled += got;
        } else if (got == 0 || errno != EINTR) {
            if (got < 0) src->error = errno;
            src->at_end = 1;
            break;
        }
    }
    // The first fill holds a whole chunk, or all there is: enough for any magic number.
    if (src->started == 0) {
        src->compression =
            compression_of(src->next, static_cast<std::size_t>(src->filled - src->next));
        src->started = 1;
    }
}

void refill_lines(line_source* src) {
    fill_storage(src, chunk_limit);
    *src->filled = 0;
    map_lines(src->storage, static_cast<std::size_t>(src->filled - src->storage), src->breaks,
              src->level);
}

const char* compression_of(const char* p, std::size_t n) {
    struct magic {
        const char* name;
        const char* bytes;
        std::size_t size;
    };
    // bzip2's fourth byte is its block size, '1' to '9'; checked below.
    static constexpr magic magics[] = {
        {"gzip", "\x1f\x8b", 2},
        {"bzip2", "BZh", 3},
        {"xz",
         "\xfd"
         "7zXZ\0",
         6},
        {"zstd", "\x28\xb5\x2f\xfd", 4},
    };
    for (const magic& m : magics) {
        if (n < m.size || std::memcmp(p, m.bytes, m.size) != 0) continue;
        if (m.size == 3 && (n < 4 || byte_at(p + 3) < '1' || byte_at(p + 3) > '9')) continue;
        return m.name;
    }
    return nullptr;
}

void close_lines(line_source* src) { std::fclose(src->file); }

int map_pass_memory(pass_memory* m, bool with_breaks) {
    static_assert(pass_storage_size % alignof(break_map) == 0);
    std::size_t size = pass_storage_size + (with_breaks ? sizeof(break_map) : 0);
    // A fresh anonymous mapping is zero everywhere. Populated at once where the system offers
    // it (Linux), so that the pass does not fault its pages in while it is timed.
#if defined(MAP_POPULATE)
    constexpr int populate = MAP_POPULATE;
#else
    constexpr int populate = 0;
#endif
    void* p =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    if (p == MAP_FAILED) return errno;
    auto* base = static_cast<char*>(p);
    *m = pass_memory{
        base, with_breaks ? reinterpret_cast<break_map*>(base + pass_storage_size) : nullptr, size};
    return 0;
}

void unmap_pass_memory(pass_memory* m) { munmap(m->storage, m->mapped); }

namespace {

void write_error(const char* what, int error) {
    errno = error;
    std::perror(what);
}

// Writes bytes as one word for a POSIX shell: as they are when none is one that a shell takes
// apart, else in single quotes, each quote among them written '\''.
void write_shell_word(std::FILE* out, const char* p, std::size_t n) {
    bool plain = n > 0;
    for (std::size_t i = 0; i < n; ++i) {
        plain = plain && (std::isalnum(static_cast<int>(byte_at(p + i))) != 0 ||
                          std::strchr("%+,-./:=@_", p[i]) != nullptr);
    }
    if (plain) {
        std::fwrite(p, 1, n, out);
        return;
    }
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

// Where to decompress the file at path: the path without the format's usual suffix, as one word
// for a shell; or, when it has none, with ".nq" added.
void write_decompressed_path(std::FILE* out, const char* path) {
    std::size_t n = std::strlen(path);
    for (const char* suffix : {".gz", ".bz2", ".xz", ".zst"}) {
        std::size_t s = std::strlen(suffix);
        if (n > s && std::strcmp(path + n - s, suffix) == 0)
            return write_shell_word(out, path, n - s);
    }
    // With ".nq" after it, the path is quoted as a plain one would be: ".nq" is plain.
    write_shell_word(out, path, n);
    std::fputs(".nq", out);
}

// Says that the counts are those of compressed bytes, and how to read the input instead: a
// regular file decompressed into a file first, with the fast decompressor of the format, which
// times the parse alone; anything else (a pipe, a FIFO, /dev/stdin) with the decompressor put in
// front of the pipe. The command is quoted so that it works when pasted into a shell.
void write_compression_warning(const char* path, const char* compression, const char* mode) {
    struct reader {
        const char* compression;
        const char* command;
    };
    static constexpr reader readers[] = {
        {"gzip", "pigz -dc"}, {"bzip2", "lbzip2 -dc"}, {"xz", "xz -dc -T0"}, {"zstd", "zstd -dc"}};
    const char* command = readers[0].command;
    for (const reader& r : readers) {
        if (std::strcmp(r.compression, compression) == 0) command = r.command;
    }
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr,
                     "警告: %s 读到的是 %s 压缩数据, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                     "请在管道中先解压, 例如: ... | %s | nqbench /dev/stdin%s\n",
                     path, compression, command, mode);
        return;
    }
    std::fprintf(stderr,
                 "警告: %s 是 %s 压缩文件, 计数的是压缩后的字节, 不是 N-Quads 语句; "
                 "请先解压到文件再读, 例如: %s ",
                 path, compression, command);
    write_shell_word(stderr, path, std::strlen(path));
    std::fputs(" > ", stderr);
    write_decompressed_path(stderr, path);
    std::fputs(" && nqbench ", stderr);
    write_decompressed_path(stderr, path);
    std::fprintf(stderr, "%s\n", mode);
}

}  // namespace

bool write_pass_errors(const char* path, int open_error, int read_error, const char* compression,
                       const char* mode) {
    if (open_error != 0) {
        write_error("fopen", open_error);
        return false;
    }
    if (compression != nullptr) write_compression_warning(path, compression, mode);
    if (read_error != 0) write_error("read", read_error);
    return true;
}

}  // namespace nqbench

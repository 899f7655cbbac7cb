#include "line_source.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernels.h"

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
                       .started = 0,
                       .decoding = nullptr,
                       .decoded = {}};
    return 0;
}

namespace {

// After a read that failed with `error`: when the read did not start, interrupted or on a
// non-blocking input with nothing to read yet, waits until the input can be read and returns
// 0, so that the read is asked again; else returns the errno that ends the reading, the read's
// own or that of a failed wait.
int wait_to_read(int fd, int error) {
    if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) return error;
    pollfd input{fd, POLLIN, 0};
    while (poll(&input, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Reads behind the unread bytes until `want` are unread or the input ends: the file's bytes,
// or the decoder's.
void read_until(line_source* src, std::size_t want) {
    while (static_cast<std::size_t>(src->filled - src->next) < want) {
        auto room = static_cast<std::size_t>(src->storage_end - src->filled);
        std::size_t ask = room >= read_unit ? room / read_unit * read_unit : room;
        long got = src->decoding != nullptr ? read_decoded(src->decoding, src->filled, ask)
                                            : ::read(fileno(src->file), src->filled, ask);
        if (got > 0) {
            src->filled += got;
            continue;
        }
        if (got < 0) {
            src->error = src->decoding != nullptr ? errno : wait_to_read(fileno(src->file), errno);
        }
        if (got == 0 || src->error != 0) {
            src->at_end = 1;
            break;
        }
    }
}

// Hands the compressed bytes read so far to a decoder, with the failure of the read after
// them if there was one, and reads its bytes instead. When no decoder can start, the input
// reads as one whose first read failed.
void start_decoded(line_source* src, std::size_t want) {
    auto n = static_cast<std::size_t>(src->filled - src->next);
    int error = start_decoding(&src->decoding, fileno(src->file), src->compression, src->next, n,
                               src->error);
    src->compression = nullptr;
    src->filled = src->next;
    src->error = error;
    src->at_end = error != 0;
    if (error == 0) read_until(src, want);
}

}  // namespace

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
    read_until(src, want);
    // The first fill holds a whole chunk, or all there is: enough for any magic number.
    if (src->started == 0) {
        src->started = 1;
        src->compression =
            compression_of(src->next, static_cast<std::size_t>(src->filled - src->next));
        if (src->compression != nullptr && decodes(src->compression)) start_decoded(src, want);
    }
}

void refill_lines(line_source* src) {
    fill_storage(src, chunk_limit);
    *src->filled = 0;
    if (src->breaks == nullptr) return;
    map_lines(src->storage, static_cast<std::size_t>(src->filled - src->storage), src->breaks,
              src->level);
}

void close_lines(line_source* src) {
    if (src->decoding != nullptr) {
        end_decoding(src->decoding, &src->decoded);
        src->decoding = nullptr;
    }
    std::fclose(src->file);
}

int map_pass_memory(pass_memory* m, bool maps_breaks) {
    static_assert(pass_storage_size % alignof(break_map) == 0);
    std::size_t size = pass_storage_size + (maps_breaks ? sizeof(break_map) : 0);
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
        base, maps_breaks ? reinterpret_cast<break_map*>(base + pass_storage_size) : nullptr, size};
    return 0;
}

void unmap_pass_memory(pass_memory* m) { munmap(m->storage, m->mapped); }

}  // namespace nqbench

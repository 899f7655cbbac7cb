#include "line_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernels.h"

int open_lines(line_source* src, const char* path, char* storage, std::size_t size) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::perror("fopen");
        return 0;
    }
    // Zeroed once so that the kernels' reads past the data never look at undefined bytes.
    std::memset(storage, 0, size);
    char* end = storage + size - storage_slack;
    *src = line_source{file, storage, end, storage, storage, nullptr, 0, 0, 0};
    return 1;
}

namespace {

// Moves the unread tail to the front and reads once more behind it.
void refill(line_source* src) {
    std::size_t kept = static_cast<std::size_t>(src->filled - src->next);
    std::memmove(src->storage, src->next, kept);
    src->next = src->storage;
    src->filled = src->storage + kept;
    for (;;) {
        ssize_t got = ::read(fileno(src->file), src->filled,
                             static_cast<std::size_t>(src->storage_end - src->filled));
        if (got > 0) {
            src->filled += got;
            return;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) src->error = errno;
        src->at_end = 1;
        return;
    }
}

}  // namespace

int read_chunk(line_source* src, line_chunk* chunk) {
    if (src->held != nullptr) {
        *src->held = src->held_byte;
        src->held = nullptr;
    }
    for (;;) {
        // A read error loses the line it cut short, as with fgets.
        if (src->error != 0) return 0;
        char* start = src->next;
        std::size_t avail = static_cast<std::size_t>(src->filled - start);
        std::size_t window = avail < chunk_limit ? avail : chunk_limit;
        if (window == 0 && src->at_end) return 0;

        // The text ends at the first LF or zero byte; the chunk ends after the first LF.
        std::size_t length = find_line_break(start, window);
        std::size_t size = 0;
        if (length < window && byte_at(start + length) == '\n') {
            size = length += 1;
        } else {
            const void* lf = length < window ? std::memchr(start + length, '\n', window - length)
                                             : nullptr;
            if (lf != nullptr) {
                size = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
            } else if (window == chunk_limit || (src->at_end && window > 0)) {
                size = window;
            } else {
                refill(src);
                continue;
            }
        }

        src->next = start + size;
        if (length == size) {
            src->held = start + size;
            src->held_byte = *src->held;
            *src->held = 0;
        }
        *chunk = line_chunk{start, length};
        return 1;
    }
}

void close_lines(line_source* src) {
    if (src->error != 0) {
        errno = src->error;
        std::perror("read");
    }
    std::fclose(src->file);
}

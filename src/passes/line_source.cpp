#include "line_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

int open_lines(line_source* src, const char* path, char* storage, std::size_t size,
               break_map* breaks) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::perror("fopen");
        return 0;
    }
    // Zeroed once so that the kernels' reads past the data never look at undefined bytes.
    std::memset(storage, 0, size);
    *src = line_source{
        file, storage,      storage + size - storage_slack, storage, storage, breaks, nullptr, 0, 0,
        0,    detect_simd()};
    return 1;
}

void fill_storage(line_source* src, std::size_t want) {
    std::size_t kept = static_cast<std::size_t>(src->filled - src->next);
    std::memmove(src->storage, src->next, kept);
    src->next = src->storage;
    src->filled = src->storage + kept;
    while (static_cast<std::size_t>(src->filled - src->next) < want) {
        ssize_t got = ::read(fileno(src->file), src->filled,
                             static_cast<std::size_t>(src->storage_end - src->filled));
        if (got > 0) {
            src->filled += got;
        } else if (got == 0 || errno != EINTR) {
            if (got < 0) src->error = errno;
            src->at_end = 1;
            break;
        }
    }
}

void refill_lines(line_source* src) {
    fill_storage(src, chunk_limit);
    map_lines(src->storage, static_cast<std::size_t>(src->filled - src->storage), src->breaks,
              src->level);
}

void close_lines(line_source* src) {
    if (src->error != 0) {
        errno = src->error;
        std::perror("read");
    }
    std::fclose(src->file);
}

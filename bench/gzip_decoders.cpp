// The gzip libraries side by side on one stream, in one thread each, as nqbench's decoder thread
// would run them: zlib's inflate and ISA-L's isal_inflate stream into a 256 KiB block that is
// reused (fixed memory), libdeflate, which has no streaming call, decodes each member whole into
// one buffer that holds the whole stream's output. Round after round, each library in turn; the
// table gives each one's median processor time and wall time and their spread, and its rate.
//
//   nqbench-gzip-decoders FILE.gz [ROUNDS]     default: 5 rounds
#include <fcntl.h>
#include <isa-l.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Decodes one gzip file with three libraries in turn and prints a table of their times and rates.
// main maps the file, and a first zlib run gives the decoded size, which sizes libdeflate's buffer
// and is the count that later runs must match. Each decoder takes the same input and returns only
// a byte count, or -1 on failure; the decoded bytes are not compared. The two streaming decoders
// share one block and overwrite it call after call, so they must run one at a time.
constexpr std::size_t block_size = std::size_t{256} << 10;

// A borrowed view of the mapped file, passed by value; the mapping must outlive each decoder that
// reads through it.
struct input {
    const unsigned char* bytes;
    std::size_t size;
};

// What one decoding gave: the bytes out, or -1 when the library found the stream at fault.
struct outcome {
    std::int64_t out;
    double cpu_ms;
    double wall_ms;
};

// Seconds and nanoseconds joined as milliseconds: 2 s and 500,000,000 ns give 2500. Only the
// difference of two readings of the same clock is used.
double clock_ms(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::int64_t decode_zlib(input in, unsigned char* block) {
    z_stream z{};
    // 15 is the largest window, 32 KiB; adding 16 makes zlib expect a gzip header and trailer
    // instead of its own wrapper.
    if (inflateInit2(&z, 16 + 15) != Z_OK) return -1;
    z.next_in = const_cast<unsigned char*>(in.bytes);
    z.avail_in = static_cast<uInt>(in.size);  // the harness takes streams under 4 GiB
    std::int64_t out = 0;
    for (;;) {
        z.next_out = block;
        z.avail_out = block_size;
        int rc = inflate(&z, Z_NO_FLUSH);
        // Counted before rc is looked at, since the call that ends a member also writes bytes. For
        // 600 KiB of output, a last call that leaves 168 KiB of the block free adds the final 88
        // KiB.
        out += static_cast<std::int64_t>(block_size - z.avail_out);
        if (rc == Z_STREAM_END) {
            // A member's end is the stream's end only when no input is left. inflateReset keeps
            // next_in and avail_in, so the next call reads on from the following member's header.
            if (z.avail_in == 0) break;
            inflateReset(&z);  // another member follows
        } else if (rc != Z_OK) {
            // Leaves by break, not return, so that inflateEnd still frees zlib's state.
            out = -1;
            break;
        }
    }
    inflateEnd(&z);
    return out;
}

// The caller owns the state and reuses it between rounds; the init at the top wipes what the last
// run left, and an early return has nothing to free.
std::int64_t decode_isal(input in, unsigned char* block, inflate_state* s) {
    isal_inflate_init(s);
    s->crc_flag = ISAL_GZIP;
    s->next_in = const_cast<unsigned char*>(in.bytes);
    s->avail_in = static_cast<std::uint32_t>(in.size);
    std::int64_t out = 0;
    for (;;) {
        s->next_out = block;
        s->avail_out = block_size;
        int rc = isal_inflate(s);
        out += static_cast<std::int64_t>(block_size - s->avail_out);
        if (rc != ISAL_DECOMP_OK) return -1;
        if (s->block_state == ISAL_BLOCK_FINISH) {
            if (s->avail_in == 0) break;
            // The input position is saved across the reset and put back after it, with the gzip
            // mode set again, so that the next member is read as gzip from where this one stopped.
            std::uint32_t left = s->avail_in;
            unsigned char* next = s->next_in;
            isal_inflate_reset(s);
            s->crc_flag = ISAL_GZIP;
            s->next_in = next;
            s->avail_in = left;
        }
    }
    return out;
}

// Each member whole, one after another into `whole`, which must hold the whole output.
std::int64_t decode_libdeflate(input in, unsigned char* whole, std::size_t room,
                               libdeflate_decompressor* d) {
    // Both positions advance by what the last member used: after one of 100 bytes that decodes to
    // 400, the next call reads from 100 and writes from 400. Asking for used_out also lets a
    // member fill less than the room left, which would otherwise count as an error.
    std::size_t in_pos = 0, out_pos = 0;
    while (in_pos < in.size) {
        std::size_t used_in = 0, used_out = 0;
        libdeflate_result rc = libdeflate_gzip_decompress_ex(
            d, in.bytes + in_pos, in.size - in_pos, whole + out_pos, room - out_pos, &used_in,
            &used_out);
        if (rc != LIBDEFLATE_SUCCESS) return -1;
        in_pos += used_in;
        out_pos += used_out;
    }
    return static_cast<std::int64_t>(out_pos);
}

// Sorts its own copy and takes the lower middle, so the result is a time that was measured: index
// 2 of 5 values, index 1 of 4. The list must not be empty.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.gz [ROUNDS]\n", argv[0]);
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // atoi gives 0 for text that is no number; at least one round keeps the lists of times from
    // being empty for median_of and min_element.
    if (rounds < 1) rounds = 1;
    int fd = open(argv[1], O_RDONLY);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        std::perror(argv[1]);
        return 1;
    }
    auto size = static_cast<std::size_t>(st.st_size);
    // MAP_POPULATE reads the file in ahead, so page faults on the input don't fall on whichever
    // decoder runs first.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    input in{static_cast<const unsigned char*>(map), size};

    std::vector<unsigned char> block(block_size);
    std::vector<unsigned char> isal_state(sizeof(inflate_state));
    auto* isal = reinterpret_cast<inflate_state*>(isal_state.data());
    // The whole output's size, for libdeflate's buffer: from zlib, untimed.
    std::int64_t total = decode_zlib(in, block.data());
    if (total < 0) {
        std::fprintf(stderr, "%s: not a gzip stream that zlib decodes\n", argv[1]);
        return 1;
    }
    // The vector zero-fills its storage, so these pages are touched before timing starts and not
    // during libdeflate's first round.
    std::vector<unsigned char> whole(static_cast<std::size_t>(total));
    libdeflate_decompressor* deflater = libdeflate_alloc_decompressor();

    constexpr int libraries = 3;
    const char* names[libraries] = {"zlib", "ISA-L igzip", "libdeflate"};
    char versions[libraries][64];
    // zlib reports the version of the library at run time; the other two come from the headers
    // this was built with.
    std::snprintf(versions[0], sizeof versions[0], "%s", zlibVersion());
    std::snprintf(versions[1], sizeof versions[1], "%d.%d", ISAL_MAJOR_VERSION, ISAL_MINOR_VERSION);
    std::snprintf(versions[2], sizeof versions[2], "%s", LIBDEFLATE_VERSION_STRING);
    char memory[libraries][64];
    std::snprintf(memory[0], sizeof memory[0], "256 KiB block + its state");
    std::snprintf(memory[1], sizeof memory[1], "256 KiB block + %zu KiB state",
                  sizeof(inflate_state) >> 10);
    std::snprintf(memory[2], sizeof memory[2], "the whole output: %lld MiB",
                  static_cast<long long>(total >> 20));
    std::vector<double> cpu[libraries], wall[libraries];
    int status = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int lib = 0; lib < libraries; ++lib) {
            // The thread clock counts only this thread's processor time, the monotonic one also
            // any waiting, and it doesn't jump when the system's time is set.
            double c0 = clock_ms(CLOCK_THREAD_CPUTIME_ID), w0 = clock_ms(CLOCK_MONOTONIC);
            std::int64_t out = lib == 0   ? decode_zlib(in, block.data())
                               : lib == 1 ? decode_isal(in, block.data(), isal)
                                          : decode_libdeflate(in, whole.data(), whole.size(), deflater);
            double c1 = clock_ms(CLOCK_THREAD_CPUTIME_ID), w1 = clock_ms(CLOCK_MONOTONIC);
            // A failed decoding differs too, as -1 never equals total. Its time still enters the
            // table, but the exit status becomes 1.
            if (out != total) {
                std::fprintf(stderr, "%s decoded %lld bytes, zlib %lld\n", names[lib],
                             static_cast<long long>(out), static_cast<long long>(total));
                status = 1;
            }
            cpu[lib].push_back(c1 - c0);
            wall[lib].push_back(w1 - w0);
        }
    }
    std::printf("Stream: %s, %zu bytes, %lld bytes decoded; %d rounds; medians (lowest–highest).\n\n",
                argv[1], size, static_cast<long long>(total), rounds);
    std::printf("| library | version | memory | processor time | wall time | MB/s (processor) |\n");
    std::printf("|---|---|---|---:|---:|---:|\n");
    for (int lib = 0; lib < libraries; ++lib) {
        double c = median_of(cpu[lib]), w = median_of(wall[lib]);
        // Bytes per millisecond over 1000 are MB/s: 500,000,000 bytes in 1000 ms print as 500.
        std::printf("| %s | %s | %s | %.0f ms (%.0f–%.0f) | %.0f ms (%.0f–%.0f) | %.0f |\n",
                    names[lib], versions[lib], memory[lib], c,
                    *std::min_element(cpu[lib].begin(), cpu[lib].end()),
                    *std::max_element(cpu[lib].begin(), cpu[lib].end()), w,
                    *std::min_element(wall[lib].begin(), wall[lib].end()),
                    *std::max_element(wall[lib].begin(), wall[lib].end()),
                    static_cast<double>(total) / c / 1e3);
    }
    libdeflate_free_decompressor(deflater);
    munmap(map, size);
    close(fd);
    return status;
}

#include "decode.h"

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>

#if defined(NQBENCH_WITH_ZLIB)
#include <zlib.h>
#endif
#if defined(NQBENCH_WITH_ISAL)
#include <dlfcn.h>
#include <isa-l.h>
#include <isa-l/igzip_lib.h>
#endif
#if defined(NQBENCH_WITH_BZIP2)
#include <bzlib.h>
#endif
#if defined(NQBENCH_WITH_XZ)
#include <lzma.h>
#endif
#if defined(NQBENCH_WITH_ZSTD)
#include <zstd.h>
#include <zstd_errors.h>
#endif

namespace nqbench {

namespace {

// The decoded bytes go through this many blocks of this size: the decoder fills some while the
// pass reads others. On a busy machine, a pass that has slept may wait milliseconds for a
// processor; with a ring of one MiB the decoder filled it long before and waited too, and the
// two ran one after the other (a gzip dump's wall time 1.4 times igzip's, against 1.1 times with
// four MiB).
constexpr std::size_t ring_blocks = 16;
constexpr std::size_t block_size = std::size_t{256} << 10;
// A pass that has read all the decoded bytes sleeps until half the ring waits, not one block:
// each time it wakes, it starts on caches that other work has had meanwhile, so that waking for
// every block costs it more than the parse of fewer, longer runs; and the half left is the
// decoder's to fill while the pass wakes.
constexpr std::uint64_t wake_after = ring_blocks / 2;
// The compressed bytes are read this many at a time; the head that the pass read before it
// knew the format fits (the pass's storage is smaller).
constexpr std::size_t input_size = std::size_t{256} << 10;

// A stream's xz dictionary or zstd window may ask for this much memory at most: what xz and
// zstd ask of their largest presets (64 and 128 MiB) and no more, so that a stream that asks
// for more is refused rather than taken on trust.
[[maybe_unused]] constexpr std::uint64_t window_limit = std::uint64_t{128} << 20;

enum class format_kind { gzip, bzip2, xz, zstd };

// Whether the format is decoded on a thread of its own. gzip and zstd decode at about the speed
// of the pass, and on a thread the two overlap, nearly halving the wall time. bzip2 and xz
// decode twenty to a hundred times slower than the pass parses: overlapped, the pass would save
// a few percent of the wall time, but it would sleep through almost all of it and parse each
// block on cold caches, which measured up to half as slow again as parsing the bytes that the
// decoder has just written into its storage, on the pass's own thread, its calls timed apart.
bool decodes_apart(format_kind kind) {
    return kind == format_kind::gzip || kind == format_kind::zstd;
}

// The format's library state. Only one member is live; which one the stream's kind and, for
// gzip, its library say.
struct library_state {
#if defined(NQBENCH_WITH_ZLIB)
    z_stream zlib;
#endif
#if defined(NQBENCH_WITH_ISAL)
    inflate_state* isal;  // in the stream's mapping: about 90 KiB
#endif
#if defined(NQBENCH_WITH_BZIP2)
    bz_stream bzip2;
#endif
#if defined(NQBENCH_WITH_XZ)
    lzma_stream xz;
#endif
#if defined(NQBENCH_WITH_ZSTD)
    ZSTD_DStream* zstd;
#endif
    int unused;
};

// ISA-L's inflate, opened on first use: Debian ships it as a shared library only, and a
// binary linked to it would not start where it is not installed. Where it cannot be opened,
// zlib decodes gzip.
struct isal_calls {
#if defined(NQBENCH_WITH_ISAL)
    void (*init)(inflate_state*);
    void (*reset)(inflate_state*);
    int (*inflate)(inflate_state*);
#endif
};

// The decoder proper: the format's state and the compressed bytes read ahead of it. Run by the
// decoder's thread alone, or by the pass's when no thread could be started.
struct decoder {
    format_kind kind;
    const char* name;
    int fd;
    unsigned char* in;
    std::size_t in_pos, in_len;
    bool in_end;     // the input will give no more bytes
    int read_error;  // errno of the input's read that failed, or 0
    bool ended;      // the decoder will give no more bytes
    bool at_boundary;  // the last call ended a member or frame, and began no other
    std::uint64_t padding;     // xz: zero bytes after the stream that ended last
    std::uint64_t members;     // members or frames ended so far
    std::uint64_t member_out;  // bytes decoded of the member or frame under way
    bool begun;        // the library was opened (begin)
    bool opened;       // the library's state needs ending
    bool use_isal;
    unsigned char* isal_state;  // room for ISA-L's state
    isal_calls isal;
    library_state lib;
    std::uint64_t compressed, decompressed;
    char fault[sizeof decode_record{}.fault];
};

// Sets the fault, the first one only, as "reason".
void set_fault(decoder* d, const char* reason, const char* detail) {
    if (d->fault[0] != 0) return;
    if (detail != nullptr && detail[0] != 0) {
        std::snprintf(d->fault, sizeof d->fault, "%s (%s)", reason, detail);
    } else {
        std::snprintf(d->fault, sizeof d->fault, "%s", reason);
    }
    d->ended = true;
}

[[maybe_unused]] constexpr const char* truncated = "压缩流不完整: 输入在流结束之前结束";
[[maybe_unused]] constexpr const char* corrupt = "压缩数据损坏";
[[maybe_unused]] constexpr const char* checksum = "校验和不符, 压缩数据损坏";
[[maybe_unused]] constexpr const char* foreign = "不是此格式的数据";
[[maybe_unused]] constexpr const char* trailing = "流结束之后还有不属于此格式的数据";
[[maybe_unused]] constexpr const char* no_memory = "内存不足";
[[maybe_unused]] constexpr const char* too_large = "流要求的窗口超过 128 MiB, 未解码";

// The fault of bytes that the library does not take for its format: after a whole member or
// frame, the bytes that follow it; else the stream itself.
[[maybe_unused]] const char* foreign_or_trailing(const decoder* d, std::size_t wrote) {
    if (d->members > 0 && d->member_out + wrote == 0) return trailing;
    return d->members == 0 && d->member_out + wrote == 0 ? foreign : corrupt;
}

std::int64_t thread_cpu_ns() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
#else
    return 0;
#endif
}

// Reads more of the input once the decoder has taken all it had. A read that could not start
// (interrupted, or nothing to read yet on a non-blocking input) is asked again once the input
// can be read, as the pass's own reads are.
void read_input(decoder* d) {
    if (d->in_pos < d->in_len || d->in_end) return;
    d->in_pos = d->in_len = 0;
    for (;;) {
        ssize_t got = ::read(d->fd, d->in, input_size);
        if (got > 0) {
            d->in_len = static_cast<std::size_t>(got);
            d->compressed += static_cast<std::uint64_t>(got);
            return;
        }
        if (got == 0) {
            d->in_end = true;
            return;
        }
        int error = errno;
        if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
            pollfd input{d->fd, POLLIN, 0};
            int polled = poll(&input, 1, -1);
            if (polled >= 0 || errno == EINTR) continue;
            error = errno;
        }
        d->read_error = error;
        d->in_end = true;
        return;
    }
}

// Whether the input is used up: what the decoder holds, and all that is left to read.
bool input_used_up(decoder* d) {
    read_input(d);
    return d->in_pos == d->in_len && d->in_end;
}

// One call of the library: decodes into out[0, room) from the bytes read ahead, and returns the
// bytes it wrote. Sets at_boundary where a member or frame ended, and the fault where the
// stream is at fault. Each step below reads no byte past what the decoder holds.

#if defined(NQBENCH_WITH_ZLIB)
std::size_t step_zlib(decoder* d, unsigned char* out, std::size_t room) {
    z_stream* z = &d->lib.zlib;
    if (d->at_boundary) {
        // Another member follows: pigz, bgzip and plain concatenations write several.
        inflateReset(z);
        d->at_boundary = false;
    }
    z->next_in = d->in + d->in_pos;
    z->avail_in = static_cast<uInt>(d->in_len - d->in_pos);
    z->next_out = out;
    z->avail_out = static_cast<uInt>(room < UINT_MAX ? room : UINT_MAX);
    uLong before = z->total_out;
    int rc = inflate(z, Z_NO_FLUSH);
    d->in_pos = d->in_len - z->avail_in;
    auto wrote = static_cast<std::size_t>(z->total_out - before);
    if (rc == Z_STREAM_END) {
        d->at_boundary = true;
    } else if (rc == Z_DATA_ERROR) {
        const char* msg = z->msg != nullptr ? z->msg : "";
        bool check = std::strcmp(msg, "incorrect data check") == 0 ||
                     std::strcmp(msg, "incorrect length check") == 0;
        // What ISA-L calls an invalid wrapper: not a gzip header after its magic number.
        bool header = std::strcmp(msg, "incorrect header check") == 0 ||
                      std::strcmp(msg, "unknown compression method") == 0 ||
                      std::strcmp(msg, "unknown header flags set") == 0;
        set_fault(d, check ? checksum : header ? foreign_or_trailing(d, wrote) : corrupt, msg);
    } else if (rc == Z_MEM_ERROR) {
        set_fault(d, no_memory, nullptr);
    } else if (rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
        set_fault(d, corrupt, z->msg);
    }
    return wrote;
}
#endif

#if defined(NQBENCH_WITH_ISAL)
std::size_t step_isal(decoder* d, unsigned char* out, std::size_t room) {
    inflate_state* s = d->lib.isal;
    if (d->at_boundary) {
        d->isal.reset(s);
        s->crc_flag = ISAL_GZIP;
        d->at_boundary = false;
    }
    s->next_in = d->in + d->in_pos;
    s->avail_in = static_cast<std::uint32_t>(d->in_len - d->in_pos);
    s->next_out = out;
    s->avail_out = static_cast<std::uint32_t>(room < UINT32_MAX ? room : UINT32_MAX);
    std::uint32_t before = s->avail_out;
    int rc = d->isal.inflate(s);
    d->in_pos = d->in_len - s->avail_in;
    std::size_t wrote = before - s->avail_out;
    if (rc == ISAL_INCORRECT_CHECKSUM) {
        set_fault(d, checksum, nullptr);
    } else if (rc == ISAL_INVALID_WRAPPER || rc == ISAL_UNSUPPORTED_METHOD) {
        set_fault(d, foreign_or_trailing(d, wrote), "invalid gzip header");
    } else if (rc < 0 || rc == ISAL_NEED_DICT) {
        set_fault(d, corrupt, rc == ISAL_INVALID_LOOKBACK ? "invalid distance" : "invalid block");
    } else if (s->block_state == ISAL_BLOCK_FINISH) {
        d->at_boundary = true;
    }
    return wrote;
}
#endif

#if defined(NQBENCH_WITH_BZIP2)
std::size_t step_bzip2(decoder* d, unsigned char* out, std::size_t room) {
    bz_stream* b = &d->lib.bzip2;
    if (d->at_boundary) {
        // pbzip2 and lbzip2 write a stream for each block, one after another.
        BZ2_bzDecompressEnd(b);
        *b = bz_stream{};
        d->opened = BZ2_bzDecompressInit(b, 0, 0) == BZ_OK;
        if (!d->opened) {
            set_fault(d, no_memory, nullptr);
            return 0;
        }
        d->at_boundary = false;
    }
    b->next_in = reinterpret_cast<char*>(d->in + d->in_pos);
    b->avail_in = static_cast<unsigned>(d->in_len - d->in_pos);
    b->next_out = reinterpret_cast<char*>(out);
    b->avail_out = static_cast<unsigned>(room < UINT_MAX ? room : UINT_MAX);
    unsigned before = b->avail_out;
    int rc = BZ2_bzDecompress(b);
    d->in_pos = d->in_len - b->avail_in;
    std::size_t wrote = before - b->avail_out;
    if (rc == BZ_STREAM_END) {
        d->at_boundary = true;
    } else if (rc == BZ_DATA_ERROR_MAGIC) {
        set_fault(d, foreign_or_trailing(d, wrote), nullptr);
    } else if (rc == BZ_DATA_ERROR) {
        set_fault(d, corrupt, "bad block or CRC");
    } else if (rc == BZ_MEM_ERROR) {
        set_fault(d, no_memory, nullptr);
    } else if (rc != BZ_OK) {
        set_fault(d, corrupt, nullptr);
    }
    return wrote;
}
#endif

#if defined(NQBENCH_WITH_XZ)
// A stream's decoder, which ends with the stream: the streams that follow, and the padding
// between them, are met as other formats' members are (decode_into).
bool open_xz(lzma_stream* x) {
    return lzma_stream_decoder(x, window_limit + (std::uint64_t{1} << 20), 0) == LZMA_OK;
}

std::size_t step_xz(decoder* d, unsigned char* out, std::size_t room) {
    lzma_stream* x = &d->lib.xz;
    if (d->at_boundary) {
        // Another stream follows (concatenations write several); the decoder is set up anew
        // in the memory it has.
        if (!open_xz(x)) {
            set_fault(d, no_memory, nullptr);
            return 0;
        }
        d->at_boundary = false;
    }
    x->next_in = d->in + d->in_pos;
    x->avail_in = d->in_len - d->in_pos;
    x->next_out = out;
    x->avail_out = room;
    lzma_ret rc = lzma_code(x, LZMA_RUN);
    d->in_pos = d->in_len - x->avail_in;
    std::size_t wrote = room - x->avail_out;
    switch (rc) {
    case LZMA_OK:
        break;
    case LZMA_STREAM_END:
        d->at_boundary = true;
        break;
    case LZMA_BUF_ERROR:
        set_fault(d, truncated, nullptr);
        break;
    case LZMA_FORMAT_ERROR:
        set_fault(d, foreign_or_trailing(d, wrote), nullptr);
        break;
    case LZMA_DATA_ERROR:
        set_fault(d, corrupt, nullptr);
        break;
    case LZMA_MEM_ERROR:
        set_fault(d, no_memory, nullptr);
        break;
    case LZMA_MEMLIMIT_ERROR:
        set_fault(d, too_large, nullptr);
        break;
    case LZMA_OPTIONS_ERROR:
        set_fault(d, corrupt, "unsupported options");
        break;
    default:
        set_fault(d, corrupt, nullptr);
        break;
    }
    return wrote;
}
#endif

#if defined(NQBENCH_WITH_ZSTD)
std::size_t step_zstd(decoder* d, unsigned char* out, std::size_t room) {
    ZSTD_inBuffer in{d->in + d->in_pos, d->in_len - d->in_pos, 0};
    ZSTD_outBuffer o{out, room, 0};
    // Frames follow each other (zstd -T0 writes one; pzstd and concatenations several): the
    // library goes on to the next by itself, and says 0 where one ends.
    std::size_t rc = ZSTD_decompressStream(d->lib.zstd, &o, &in);
    d->in_pos += in.pos;
    if (ZSTD_isError(rc) != 0) {
        ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
        const char* reason = code == ZSTD_error_checksum_wrong           ? checksum
                             : code == ZSTD_error_frameParameter_windowTooLarge ? too_large
                             : code == ZSTD_error_prefix_unknown ? foreign_or_trailing(d, o.pos)
                                                                 : corrupt;
        set_fault(d, reason, ZSTD_getErrorName(rc));
    } else if (rc == 0) {
        d->at_boundary = true;
    } else if (in.pos > 0 || o.pos > 0) {
        d->at_boundary = false;
    }
    return o.pos;
}
#endif

std::size_t step(decoder* d, [[maybe_unused]] unsigned char* out,
                 [[maybe_unused]] std::size_t room) {
    switch (d->kind) {
#if defined(NQBENCH_WITH_ZLIB) || defined(NQBENCH_WITH_ISAL)
    case format_kind::gzip:
#if defined(NQBENCH_WITH_ISAL)
        if (d->use_isal) return step_isal(d, out, room);
#endif
#if defined(NQBENCH_WITH_ZLIB)
        return step_zlib(d, out, room);
#else
        break;
#endif
#endif
#if defined(NQBENCH_WITH_BZIP2)
    case format_kind::bzip2:
        return step_bzip2(d, out, room);
#endif
#if defined(NQBENCH_WITH_XZ)
    case format_kind::xz:
        return step_xz(d, out, room);
#endif
#if defined(NQBENCH_WITH_ZSTD)
    case format_kind::zstd:
        return step_zstd(d, out, room);
#endif
    default:
        break;
    }
    set_fault(d, corrupt, nullptr);
    return 0;
}

// The magic numbers that start each format's streams (its members or frames):
//
//   gzip    1f 8b
//   bzip2   42 5a 68 ("BZh"), then the block size, '1' to '9'
//   xz      fd 37 7a 58 5a 00 (fd "7zXZ" 00)
//   zstd    28 b5 2f fd; or a skippable frame's, 50 to 5f then 2a 4d 18 (pzstd writes one first)
struct magic_number {
    format_kind kind;
    const char* bytes;
    std::size_t size;
    unsigned first_mask;  // the bits of the first byte that the number holds
};

constexpr magic_number magic_numbers[] = {
    {format_kind::gzip, "\x1f\x8b", 2, 0xff},
    {format_kind::bzip2, "BZh", 3, 0xff},
    {format_kind::xz, "\xfd" "7zXZ\0", 6, 0xff},
    {format_kind::zstd, "\x28\xb5\x2f\xfd", 4, 0xff},
    {format_kind::zstd, "\x50\x2a\x4d\x18", 4, 0xf0},
};

// Whether p[0, n) starts with m; or, `partial`, might yet where it stops short of it.
bool starts_with_magic(const magic_number& m, const unsigned char* p, std::size_t n,
                       bool partial) {
    if (n < m.size && !partial) return false;
    std::size_t k = n < m.size ? n : m.size;
    for (std::size_t i = 0; i < k; ++i) {
        unsigned mask = i == 0 ? m.first_mask : 0xff;
        if ((p[i] & mask) != static_cast<unsigned char>(m.bytes[i])) return false;
    }
    if (m.kind != format_kind::bzip2) return true;
    if (n < 4) return partial;
    return p[3] >= '1' && p[3] <= '9';
}

// After a whole member or frame: whether the bytes held can start another, as far as they go,
// so that bytes of another kind after a stream are told as such, whichever library decodes it
// and however few they are. xz's stream padding, zero bytes, is taken first.
bool next_member_starts(decoder* d) {
    const unsigned char* p = d->in + d->in_pos;
    std::size_t held = d->in_len - d->in_pos;
    if (d->kind == format_kind::xz) {
        while (held > 0 && *p == 0) {
            ++p, --held, ++d->in_pos, ++d->padding;
        }
        if (held == 0) return true;
        if (d->padding % 4 != 0) return false;
        d->padding = 0;
    }
    for (const magic_number& m : magic_numbers) {
        if (m.kind == d->kind && starts_with_magic(m, p, held, true)) return true;
    }
    return false;
}

void begin(decoder* d);

// Decodes into out[0, room) until it is full or the stream ends, and returns the bytes
// written. At the input's end, a stream that did not end with its last member or frame, or a
// read that failed, ends the decoding.
std::size_t decode_into(decoder* d, unsigned char* out, std::size_t room) {
    if (!d->begun) begin(d);
    std::size_t wrote = 0;
    while (wrote < room && !d->ended) {
        bool had_input = !input_used_up(d);
        if (!had_input && (d->at_boundary || d->read_error != 0)) {
            // The input ends between members (or its reading failed), and so do the bytes.
            if (d->read_error == 0 && d->padding % 4 != 0) set_fault(d, corrupt, "stream padding");
            d->ended = true;
            break;
        }
        if (d->at_boundary && !next_member_starts(d)) {
            set_fault(d, trailing, nullptr);
            break;
        }
        if (d->at_boundary && d->in_pos == d->in_len) continue;  // all padding: read on
        std::size_t before = d->in_pos;
        std::size_t got = step(d, out + wrote, room - wrote);
        wrote += got;
        d->decompressed += got;
        d->member_out += got;
        if (d->at_boundary && (got > 0 || d->in_pos != before)) {
            d->members += 1;
            d->member_out = 0;
        }
        if (d->ended) break;
        if (got == 0 && d->in_pos == before && !had_input) {
            // Nothing more will come: the stream stops inside a member or frame.
            if (d->read_error == 0) set_fault(d, truncated, nullptr);
            d->ended = true;
        }
    }
    return wrote;
}

// Opens the format's library; false with the fault set when it could not.
bool open_library(decoder* d, unsigned char* isal_state) {
    switch (d->kind) {
    case format_kind::gzip:
#if defined(NQBENCH_WITH_ISAL)
        if (d->use_isal) {
            d->lib.isal = reinterpret_cast<inflate_state*>(isal_state);
            d->isal.init(d->lib.isal);
            d->lib.isal->crc_flag = ISAL_GZIP;
            d->opened = true;
            return true;
        }
#endif
        (void)isal_state;
#if defined(NQBENCH_WITH_ZLIB)
        d->lib.zlib = z_stream{};
        // 16 + 15: a gzip wrapper, with the largest window.
        d->opened = inflateInit2(&d->lib.zlib, 16 + 15) == Z_OK;
#endif
        break;
    case format_kind::bzip2:
#if defined(NQBENCH_WITH_BZIP2)
        d->lib.bzip2 = bz_stream{};
        d->opened = BZ2_bzDecompressInit(&d->lib.bzip2, 0, 0) == BZ_OK;
#endif
        break;
    case format_kind::xz:
#if defined(NQBENCH_WITH_XZ)
        d->lib.xz = LZMA_STREAM_INIT;
        d->opened = open_xz(&d->lib.xz);
#endif
        break;
    case format_kind::zstd:
#if defined(NQBENCH_WITH_ZSTD)
        d->lib.zstd = ZSTD_createDStream();
        d->opened = d->lib.zstd != nullptr;
        if (d->opened) {
            // 2^27 bytes: window_limit.
            ZSTD_DCtx_setParameter(d->lib.zstd, ZSTD_d_windowLogMax, 27);
        }
#endif
        break;
    }
    if (!d->opened) set_fault(d, no_memory, nullptr);
    return d->opened;
}

void close_library(decoder* d) {
    if (!d->opened) return;
    d->opened = false;
    switch (d->kind) {
    case format_kind::gzip:
#if defined(NQBENCH_WITH_ZLIB)
        if (!d->use_isal) inflateEnd(&d->lib.zlib);
#endif
        break;
    case format_kind::bzip2:
#if defined(NQBENCH_WITH_BZIP2)
        BZ2_bzDecompressEnd(&d->lib.bzip2);
#endif
        break;
    case format_kind::xz:
#if defined(NQBENCH_WITH_XZ)
        lzma_end(&d->lib.xz);
#endif
        break;
    case format_kind::zstd:
#if defined(NQBENCH_WITH_ZSTD)
        ZSTD_freeDStream(d->lib.zstd);
#endif
        break;
    }
}

#if defined(NQBENCH_WITH_ISAL)
constexpr std::size_t isal_room = (sizeof(inflate_state) + 63) / 64 * 64;

// ISA-L's calls, where its library opens: it is kept open for the rest of the process, as the
// libraries linked in are.
bool open_isal(isal_calls* calls) {
    void* lib = dlopen("libisal.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    *calls = isal_calls{
        reinterpret_cast<void (*)(inflate_state*)>(dlsym(lib, "isal_inflate_init")),
        reinterpret_cast<void (*)(inflate_state*)>(dlsym(lib, "isal_inflate_reset")),
        reinterpret_cast<int (*)(inflate_state*)>(dlsym(lib, "isal_inflate")),
    };
    if (calls->init != nullptr && calls->reset != nullptr && calls->inflate != nullptr) return true;
    dlclose(lib);
    return false;
}

#define NQBENCH_ISAL_NAME_(a, b) "ISA-L igzip " #a "." #b
#define NQBENCH_ISAL_NAME(a, b) NQBENCH_ISAL_NAME_(a, b)
constexpr const char* isal_name = NQBENCH_ISAL_NAME(ISAL_MAJOR_VERSION, ISAL_MINOR_VERSION);
#else
constexpr std::size_t isal_room = 0;
#endif

// The library that decodes a format here, with its version; null when none does.
const char* decoder_name(format_kind kind, bool use_isal) {
    static_cast<void>(use_isal);
    switch (kind) {
    case format_kind::gzip:
#if defined(NQBENCH_WITH_ISAL)
        if (use_isal) return isal_name;
#endif
#if defined(NQBENCH_WITH_ZLIB)
        return "zlib " ZLIB_VERSION;
#else
        return nullptr;
#endif
    case format_kind::bzip2:
#if defined(NQBENCH_WITH_BZIP2)
        return "libbz2 1.0";
#else
        return nullptr;
#endif
    case format_kind::xz:
#if defined(NQBENCH_WITH_XZ)
        return "liblzma " LZMA_VERSION_STRING;
#else
        return nullptr;
#endif
    case format_kind::zstd:
#if defined(NQBENCH_WITH_ZSTD)
        return "libzstd " ZSTD_VERSION_STRING;
#else
        return nullptr;
#endif
    }
    return nullptr;
}

bool kind_of(const char* format, format_kind* kind) {
    struct named {
        const char* name;
        format_kind kind;
    };
    for (named n : {named{"gzip", format_kind::gzip}, named{"bzip2", format_kind::bzip2},
                    named{"xz", format_kind::xz}, named{"zstd", format_kind::zstd}}) {
        if (std::strcmp(format, n.name) == 0) {
            *kind = n.kind;
            return true;
        }
    }
    return false;
}

// Opens the decoder's library, and for gzip ISA-L's where it is installed: on the decoder's
// own clock, as the decoding is.
void begin(decoder* d) {
    d->begun = true;
#if defined(NQBENCH_WITH_ISAL)
    d->use_isal = d->kind == format_kind::gzip && open_isal(&d->isal);
#endif
    d->name = decoder_name(d->kind, d->use_isal);
    open_library(d, d->isal_state);
}

}  // namespace

const char* compression_of(const char* p, std::size_t n) {
    static constexpr const char* names[] = {"gzip", "bzip2", "xz", "zstd"};
    for (const magic_number& m : magic_numbers) {
        if (starts_with_magic(m, reinterpret_cast<const unsigned char*>(p), n, false)) {
            return names[static_cast<int>(m.kind)];
        }
    }
    return nullptr;
}

bool decodes(const char* format) {
    format_kind kind{};
    return format != nullptr && kind_of(format, &kind) && decoder_name(kind, false) != nullptr;
}

struct decode_stream {
    decoder d;
    unsigned char* blocks;  // ring_blocks of block_size bytes
    std::size_t lengths[ring_blocks];
    std::size_t offset;     // the bytes of the block being read that the pass has taken
    std::uint64_t posted;   // blocks the decoder has filled
    std::uint64_t taken;    // blocks the pass has emptied
    bool done;              // the decoder has posted its last block
    bool stop;              // the pass asks the decoder to stop
    bool threaded;          // the decoder runs on a thread of its own, else in read_decoded
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t filled;  // a block was posted, or the decoder is done
    pthread_cond_t emptied;  // a block was emptied, or the pass asks the decoder to stop
    std::int64_t cpu_ns;
    std::size_t mapped;
};

namespace {

void* run_decoder(void* arg) {
    auto* s = static_cast<decode_stream*>(arg);
    pthread_mutex_lock(&s->lock);
    for (;;) {
        while (s->posted - s->taken == ring_blocks && !s->stop) {
            pthread_cond_wait(&s->emptied, &s->lock);
        }
        if (s->stop) break;
        std::size_t slot = s->posted % ring_blocks;
        pthread_mutex_unlock(&s->lock);
        std::size_t got = decode_into(&s->d, s->blocks + slot * block_size, block_size);
        pthread_mutex_lock(&s->lock);
        s->lengths[slot] = got;
        if (got > 0) s->posted += 1;
        if (s->d.ended) break;
        if (s->posted - s->taken >= wake_after) pthread_cond_signal(&s->filled);
    }
    s->done = true;
    s->cpu_ns = thread_cpu_ns();
    pthread_cond_signal(&s->filled);
    pthread_mutex_unlock(&s->lock);
    return nullptr;
}

// What read_decoded returns once the decoded bytes are all read.
// A fault is met before a failed read: the decoder finds it in bytes that were read, and the
// read that failed after them (one that failed before the decoder started, say) is moot.
long end_of_stream(const decode_stream* s) {
    if (s->d.fault[0] != 0) {
        errno = EBADMSG;
        return -1;
    }
    if (s->d.read_error != 0) {
        errno = s->d.read_error;
        return -1;
    }
    return 0;
}

}  // namespace

int start_decoding(decode_stream** out, int fd, const char* format, const char* head,
                   std::size_t n, int read_error) {
    format_kind kind{};
    if (!kind_of(format, &kind) || n > input_size) return EINVAL;
    if (decoder_name(kind, false) == nullptr) return EINVAL;

    std::size_t header = (sizeof(decode_stream) + 63) / 64 * 64;
    std::size_t size = header + ring_blocks * block_size + input_size + isal_room;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return errno;
    auto* base = static_cast<unsigned char*>(p);
    auto* s = new (base) decode_stream{};
    s->mapped = size;
    s->blocks = base + header;
    decoder* d = &s->d;
    d->kind = kind;
    d->name = decoder_name(kind, false);
    d->isal_state = s->blocks + ring_blocks * block_size + input_size;
    d->fd = fd;
    d->in = s->blocks + ring_blocks * block_size;
    if (n > 0) std::memcpy(d->in, head, n);
    d->in_len = n;
    d->compressed = n;
    d->read_error = read_error;
    d->in_end = read_error != 0;

    pthread_mutex_init(&s->lock, nullptr);
    pthread_cond_init(&s->filled, nullptr);
    pthread_cond_init(&s->emptied, nullptr);
    // Where no thread can be started, or the format is better decoded in the pass's thread, the
    // pass's reads decode, each timed on its own.
    s->threaded = decodes_apart(kind) && pthread_create(&s->thread, nullptr, run_decoder, s) == 0;
    *out = s;
    return 0;
}

long read_decoded(decode_stream* s, char* dst, std::size_t room) {
    // Decoded in the pass's thread, one block serves: the rest of the ring is never touched.
    std::size_t slot = s->threaded ? s->taken % ring_blocks : 0;
    if (!s->threaded && s->offset == 0) {
        // The block is filled here as the thread fills it, a whole block at a time: how much a
        // corrupt stream gives before its fault depends on where its bytes are decoded to.
        if (s->d.ended) return end_of_stream(s);
        std::int64_t start = thread_cpu_ns();
        s->lengths[slot] = decode_into(&s->d, s->blocks + slot * block_size, block_size);
        s->cpu_ns += thread_cpu_ns() - start;
        if (s->lengths[slot] == 0) return end_of_stream(s);
    } else if (s->offset == 0) {
        pthread_mutex_lock(&s->lock);
        if (s->taken == s->posted) {
            while (s->posted - s->taken < wake_after && !s->done) {
                pthread_cond_wait(&s->filled, &s->lock);
            }
        }
        bool empty = s->taken == s->posted;
        pthread_mutex_unlock(&s->lock);
        if (empty) return end_of_stream(s);
    }
    std::size_t left = s->lengths[slot] - s->offset;
    std::size_t n = left < room ? left : room;
    std::memcpy(dst, s->blocks + slot * block_size + s->offset, n);
    s->offset += n;
    if (s->offset == s->lengths[slot] && !s->threaded) {
        s->offset = 0;
        s->taken += 1;
    } else if (s->offset == s->lengths[slot]) {
        s->offset = 0;
        pthread_mutex_lock(&s->lock);
        s->taken += 1;
        pthread_cond_signal(&s->emptied);
        pthread_mutex_unlock(&s->lock);
    }
    return static_cast<long>(n);
}

void end_decoding(decode_stream* s, decode_record* record) {
    if (s->threaded) {
        pthread_mutex_lock(&s->lock);
        s->stop = true;
        pthread_cond_signal(&s->emptied);
        pthread_mutex_unlock(&s->lock);
        pthread_join(s->thread, nullptr);
    }
    close_library(&s->d);
    *record = decode_record{};
    record->format = nullptr;
    static constexpr const char* names[] = {"gzip", "bzip2", "xz", "zstd"};
    record->format = names[static_cast<int>(s->d.kind)];
    record->decoder = s->d.name;
    record->cpu_ns = s->cpu_ns;
    record->compressed = s->d.compressed;
    record->decompressed = s->d.decompressed;
    std::memcpy(record->fault, s->d.fault, sizeof record->fault);
    pthread_mutex_destroy(&s->lock);
    pthread_cond_destroy(&s->filled);
    pthread_cond_destroy(&s->emptied);
    munmap(s, s->mapped);
}

}  // namespace nqbench

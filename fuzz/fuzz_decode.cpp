// Arbitrary bytes behind each magic number, through the decoders and both passes: each pass's
// tally against the same pass computed chunk by chunk from fgets over exactly the bytes that
// the decoder gave, failing after them where the decoding failed, so that the chunk a fault
// cut short is dropped. An input that starts with a magic number is taken as it is (the seeds
// are real streams); any other is put behind the one its first byte picks.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "passes/line_source.h"
#include "passes/passes.h"
#include "reference.h"
#include "scratch.h"

using namespace nqbench;

namespace {

// Decoded bytes past this many are not compared: a small input may decode to gigabytes.
constexpr std::size_t decoded_limit = std::size_t{4} << 20;

struct decoded_read {
    std::string bytes;
    int error;
    bool over_limit;
};

// The bytes that a pass's line source reads of the file, decoded, and the errno it ended with.
decoded_read read_decoded_file(const char* path) {
    decoded_read d{"", 0, false};
    pass_memory m;
    check(map_pass_memory(&m, false) == 0);
    line_source src;
    check(open_lines(&src, path, m.storage, pass_storage_size, nullptr) == 0);
    while (d.bytes.size() <= decoded_limit) {
        fill_storage(&src, pass_storage_size - storage_slack);
        d.bytes.append(src.next, static_cast<std::size_t>(src.filled - src.next));
        src.next = src.filled;
        if (src.at_end != 0) break;
    }
    d.over_limit = src.at_end == 0;
    close_lines(&src);
    d.error = src.error;
    // A fault, and only a fault, ends the reading with EBADMSG and says why. (Where the reading
    // stopped at the limit, the decoder may have met a fault ahead of it that it never reached.)
    check(d.over_limit || (src.decoded.fault[0] != 0) == (d.error == EBADMSG));
    unmap_pass_memory(&m);
    return d;
}

// What fgets hands out of the bytes when their reading fails after them: the same chunks, but
// the last when the failure cut it short (neither ended by its LF nor filling the limit).
std::string as_read_before_failure(const std::string& bytes) {
    std::size_t lf = bytes.rfind('\n');
    std::size_t line = lf == std::string::npos ? 0 : lf + 1;
    return bytes.substr(0, bytes.size() - (bytes.size() - line) % chunk_limit);
}

const std::string magics[] = {"\x1f\x8b", "BZh9", std::string("\xfd" "7zXZ\0", 6),
                              "\x28\xb5\x2f\xfd", "\x50\x2a\x4d\x18"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const scratch_file file;
    static const scratch_file decoded;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* format = compression_of(bytes.data(), bytes.size());
    if (format == nullptr && !bytes.empty()) {
        const std::string& magic = magics[static_cast<unsigned char>(bytes[0]) % 5];
        bytes = magic + bytes.substr(1);
        format = compression_of(bytes.data(), bytes.size());
    }
    if (format == nullptr || !decodes(format)) return 0;
    write_file(file.path, bytes);
    decoded_read d = read_decoded_file(file.path.c_str());
    if (d.over_limit) return 0;
    check(d.error == 0 || d.error == EBADMSG);
    write_file(decoded.path, d.error != 0 ? as_read_before_failure(d.bytes) : d.bytes);

    reference_counts fast = reference_of(decoded.path, reference_fast);
    fast_tally f = tally_file_fast(file.path.c_str());
    check(f.counted == fast.first && f.scanned == fast.second);
    check(f.open_error == 0 && f.read_error == d.error);
    check(f.decoding.format != nullptr && std::strcmp(f.decoding.format, format) == 0);
    check(f.decoding.decompressed == d.bytes.size());

    reference_counts full = reference_of(decoded.path, reference_full);
    full_tally t = tally_file_full(file.path.c_str());
    check(t.succeeded == full.first && t.failed == full.second);
    check(t.open_error == 0 && t.read_error == d.error);
    check(t.decoding.decompressed == d.bytes.size());
    return 0;
}

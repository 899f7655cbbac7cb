// The line-chunk source against a plain fgets loop over the same bytes, and each pass's tally
// against the same pass computed chunk by chunk from fgets.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "passes/line_source.h"
#include "passes/passes.h"
#include "reference.h"
#include "scratch.h"

using namespace nqbench;

namespace {

std::vector<std::string> texts_by_source(const char* path, std::size_t size, simd_level level) {
    std::vector<char> storage(size);
    auto breaks = std::make_unique<break_map>();
    std::vector<std::string> texts;
    line_source src;
    check(open_lines(&src, path, storage.data(), storage.size(), breaks.get()) == 0);
    src.level = level;
    line_chunk chunk{nullptr, 0, 0};
    long_line_record cuts{};
    while (read_chunk(&src, &chunk, &cuts, static_cast<std::int64_t>(texts.size()) + 1) != 0) {
        check(chunk.text[chunk.length] == 0 && std::strlen(chunk.text) == chunk.length);
        texts.emplace_back(chunk.text, chunk.length);
    }
    close_lines(&src);
    return texts;
}

void check_file(const std::string& path, const std::string& bytes) {
    write_file(path, bytes);

    // The smallest storage refills most often. The kernels are held to their bytewise forms by
    // the kernels target; here the widest level runs, as the passes run it.
    auto expected = reference_chunks(path.c_str());
    check(texts_by_source(path.c_str(), chunk_limit + storage_slack + 1, running_level()) ==
          expected);
    reference_counts fast = reference_of(path, reference_fast);
    fast_tally f = tally_file_fast(path.c_str());
    check(f.counted == fast.first && f.scanned == fast.second);
    check(f.open_error == 0 && f.read_error == 0);
    reference_counts full = reference_of(path, reference_full);
    full_tally t = tally_file_full(path.c_str());
    check(t.succeeded == full.first && t.failed == full.second);
    check(t.open_error == 0 && t.read_error == 0);
    // Where the counts come from, the failed chunks after cuts among them.
    reference_origins origins = reference_of(path, reference_origins_of);
    check(t.long_lines.count == origins.long_lines &&
          t.long_lines.first == origins.first_long_line);
    check(t.long_lines.count + t.long_lines.cuts == origins.long_line_chunks);
    check(t.continuations_failed == origins.continuations_failed);
    check(t.first_failed_line == origins.first_failed_line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const scratch_file file;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Bytes that a pass reads decoded are fuzz_decode's.
    const char* format = compression_of(bytes.data(), bytes.size());
    if (format != nullptr && decodes(format)) return 0;
    check_file(file.path, bytes);
    // Repeated past a few chunk limits, so that whole windows and refills are met too.
    if (!bytes.empty() && bytes.size() < 1024) {
        std::string repeated;
        while (repeated.size() < 4 * chunk_limit) repeated += bytes;
        check_file(file.path, repeated);
    }
    return 0;
}

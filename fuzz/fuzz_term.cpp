// read_term and parse_line on arbitrary bytes, checked for the properties that every caller
// relies on, not only for not crashing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "parse/parse.h"
#include "parse/reader.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text ends at its first zero byte, as a line chunk's does; the copy ends right there,
    // so AddressSanitizer sees any read past the terminator.
    std::size_t length = 0;
    while (length < size && data[length] != 0) ++length;
    std::vector<char> text(length + 1, '\0');
    if (length > 0) std::memcpy(text.data(), data, length);
    const char* begin = text.data();
    const char* terminator = begin + length;

    // Term by term through the whole text: each read resumes inside it, and a found term
    // starts at the first non-blank byte.
    for (const char* p = begin;;) {
        const char* term = nullptr;
        const char* next = read_term(p, &term);
        // The baseline reader, which this processor may not pick, reads the same.
        const char* baseline_term = nullptr;
        check(read_term_with<baseline_scans>(p, &baseline_term) == next && baseline_term == term);
        check(next >= p && next <= terminator);
        if (term != nullptr) check(term == skip_blanks(p) && term < terminator);
        if (term == nullptr || next == p) break;
        p = next;
    }

    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line(begin, &q);
    quad baseline{nullptr, nullptr, nullptr, nullptr, 0};
    check(parse_line_with<baseline_scans>(begin, &baseline) == found);
    check(baseline.subject == q.subject && baseline.predicate == q.predicate &&
          baseline.object == q.object && baseline.graph == q.graph &&
          baseline.has_graph == q.has_graph);
    // Side by side with a second line, the text's tail, each gets what it gets alone.
    const char* tail = begin + length / 2;
    quad alone{nullptr, nullptr, nullptr, nullptr, 0};
    int tail_found = parse_line(tail, &alone);
    quad pa{nullptr, nullptr, nullptr, nullptr, 0}, pb = pa;
    int pair[2] = {-1, -1};
    parse_two_lines_with<baseline_scans>(begin, tail, &pa, &pb, pair);
    check(pair[0] == found && pair[1] == tail_found);
    check(pa.subject == q.subject && pa.predicate == q.predicate && pa.object == q.object &&
          pa.graph == q.graph && pa.has_graph == q.has_graph);
    check(pb.subject == alone.subject && pb.predicate == alone.predicate &&
          pb.object == alone.object && pb.graph == alone.graph && pb.has_graph == alone.has_graph);
    check(found == 0 || found == 1);
    if (found == 1) {
        check(q.subject != nullptr && q.predicate != nullptr && q.object != nullptr);
        check(q.has_graph == (q.graph != nullptr ? 1 : 0));
        check(q.subject < q.predicate && q.predicate < q.object);
        if (q.graph != nullptr) check(q.object < q.graph && q.graph < terminator);
    } else {
        check(q.graph == nullptr && q.has_graph == 0);
    }
    return 0;
}

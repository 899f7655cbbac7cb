// read_term and parse_line on arbitrary bytes, checked for the properties that every caller
// relies on, not only for not crashing; and the padded entry points, held to the same results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "parse/parse.h"
#include "parse/reader.h"

using namespace nqbench;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same(const quad& a, const quad& b) {
    return a.subject == b.subject && a.predicate == b.predicate && a.object == b.object &&
           a.graph == b.graph && a.has_graph == b.has_graph;
}

// Each padded form of the scans that the target has, besides the one the processor picks: the
// word-at-a-time one, and the baseline one where there is one.
template <typename Each>
void for_each_padded_form(Each each) {
    each(padded_swar_scans{});
#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
    each(padded_baseline_scans{});
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text ends at its first zero byte, as a line chunk's does. The public entry points get
    // a heap block of exactly its bytes, so AddressSanitizer sees any read past the terminator;
    // the padded ones a block with read_padding bytes more, and no further.
    std::size_t length = 0;
    while (length < size && data[length] != 0) ++length;
    std::unique_ptr<char[]> exact(new char[length + 1]);
    std::unique_ptr<char[]> padded(new char[length + 1 + read_padding]);
    if (length > 0) std::memcpy(exact.get(), data, length);
    exact[length] = 0;
    std::memcpy(padded.get(), exact.get(), length + 1);
    std::memset(padded.get() + length + 1, '"', read_padding);
    const char* begin = exact.get();
    const char* terminator = begin + length;
    const auto shift = padded.get() - begin;
    auto in_padded = [shift](const char* p) { return p == nullptr ? p : p + shift; };

    // Term by term through the whole text: each read resumes inside it, and a found term
    // starts at the first non-blank byte.
    for (const char* p = begin;;) {
        const char* term = nullptr;
        const char* next = read_term(p, &term);
        check(next >= p && next <= terminator);
        if (term != nullptr) check(term == skip_blanks(p) && term < terminator);
        // The padded readers, the one this processor picks and each other form, read the same.
        const char* padded_term = nullptr;
        check(read_term_padded(in_padded(p), &padded_term) == in_padded(next));
        check(padded_term == in_padded(term));
        for_each_padded_form([&](auto scans) {
            const char* form_term = nullptr;
            check(read_term_with(scans, in_padded(p), &form_term) == in_padded(next));
            check(form_term == in_padded(term));
        });
        if (term == nullptr || next == p) break;
        p = next;
    }

    quad q{nullptr, nullptr, nullptr, nullptr, 0};
    int found = parse_line(begin, &q);
    quad shifted{in_padded(q.subject), in_padded(q.predicate), in_padded(q.object),
                 in_padded(q.graph), q.has_graph};
    quad p1{nullptr, nullptr, nullptr, nullptr, 0};
    check(parse_line_padded(padded.get(), &p1) == found && same(p1, shifted));
    for_each_padded_form([&](auto scans) {
        quad p2{nullptr, nullptr, nullptr, nullptr, 0};
        check(parse_line_with(scans, padded.get(), &p2) == found && same(p2, shifted));
    });

    // Side by side with a second line, the text's tail, each gets what it gets alone.
    const char* tail = padded.get() + length / 2;
    quad alone{nullptr, nullptr, nullptr, nullptr, 0};
    int tail_found = parse_line(tail, &alone);
    for_each_padded_form([&](auto scans) {
        quad pa{nullptr, nullptr, nullptr, nullptr, 0}, pb = pa;
        int pair[2] = {-1, -1};
        parse_two_lines_with(scans, scans, skip_blanks(padded.get()), skip_blanks(tail), &pa, &pb,
                             pair);
        check(pair[0] == found && pair[1] == tail_found);
        check(same(pa, shifted) && same(pb, alone));
    });

    // The scans of a pass's lines, which are not terminated: the text up to its first LF, that LF,
    // and the whole text again as the next line. They read what parse_line reads of the line
    // alone, and stop at or before its LF; and what it reads of the line trimmed of the CRs
    // before its LF, as a chunk is, but its first byte.
    const std::size_t line_length = std::strcspn(begin, "\n");
    std::unique_ptr<char[]> lines(new char[2 * length + 2 + read_padding]());
    std::memcpy(lines.get(), begin, line_length);
    lines[line_length] = '\n';
    std::memcpy(lines.get() + line_length + 1, begin, length);
    std::string line(begin, line_length);
    quad want{nullptr, nullptr, nullptr, nullptr, 0};
    int line_found = parse_line(line.c_str(), &want);
    auto at = [&](const char* term, const char* base) -> std::ptrdiff_t {
        return term == nullptr ? -1 : term - base;
    };
    quad got{nullptr, nullptr, nullptr, nullptr, 0};
    const char* stop = nullptr;
    check(parse_line_to(line_swar_scans{}, lines.get(), &got, &stop) == line_found);
    check(at(got.subject, lines.get()) == at(want.subject, line.c_str()));
    check(at(got.predicate, lines.get()) == at(want.predicate, line.c_str()));
    check(at(got.object, lines.get()) == at(want.object, line.c_str()));
    check(at(got.graph, lines.get()) == at(want.graph, line.c_str()));
    check(got.has_graph == want.has_graph && stop <= lines.get() + line_length);
    while (line.size() > 1 && line.back() == '\r') line.pop_back();
    quad trimmed{nullptr, nullptr, nullptr, nullptr, 0};
    check(parse_line(line.c_str(), &trimmed) == line_found);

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

// The steps of the term reader, written once over the scans they run and compiled for each:
// the exact scans, which read nothing past the terminator, for the public entry points; and,
// for text with padded_scan_reach readable bytes after it, as in a pass's storage, the scans a
// word at a time (the scalar level's) and the SIMD scans: SSE2 on x86 and NEON on ARM (every
// x86-64 and aarch64 processor, and a 32-bit one that has them), and AVX2 (scan_avx2.h) where
// the processor has it. Every step is inlined into the function that runs the reader, so that
// one compiled for AVX2 runs the AVX2 scans inline.
#pragma once

#include "parse.h"
#include "scan.h"

namespace nqbench::inline NQBENCH_LEVEL_NS {
namespace {

// Which scans a reader runs, passed down its steps: a kind with no state, or one that holds what
// the scans of one line share (scan_avx2.h).
struct exact_scans {};

NQBENCH_INLINE const char* iri_end(const exact_scans&, const char* p) { return scan_exact<1>(p); }
NQBENCH_INLINE const char* label_end(const exact_scans&, const char* p) { return scan_exact<2>(p); }
NQBENCH_INLINE const char* string_end(const exact_scans&, const char* p) {
    return scan_exact<4>(p);
}

// The padded reader of the scalar level, which any processor runs.
struct padded_swar_scans {};

NQBENCH_INLINE const char* iri_end(const padded_swar_scans&, const char* p) {
    return scan_iri_end_swar(p);
}
NQBENCH_INLINE const char* label_end(const padded_swar_scans&, const char* p) {
    return scan_label_swar(p);
}
NQBENCH_INLINE const char* string_end(const padded_swar_scans&, const char* p) {
    return scan_string_end_swar(p);
}

// The same over a line of a pass's storage that is not terminated: its LF ends its text as the
// terminator does, and every scan stops there too. The scalar level reads its whole lines so on
// 32-bit targets (on 64-bit ones it maps the breaks, as the other levels do), where each line's
// end is found after its terms, from where reading stopped: no map of the breaks, nor a scan to
// the LF before the terms', goes over the line's bytes once more.
struct line_swar_scans {
    static constexpr bool lf_ends_text = true;
};

NQBENCH_INLINE const char* iri_end(const line_swar_scans&, const char* p) {
    return scan_swar<'>', '\n', 0>(p);
}
NQBENCH_INLINE const char* label_end(const line_swar_scans&, const char* p) {
    return scan_label_swar(p);
}
NQBENCH_INLINE const char* string_end(const line_swar_scans&, const char* p) {
    return scan_swar<'"', '\\', '\n', 0>(p);
}

// Whether b ends the text that the scans s read: the terminator, and the LF where it ends the
// text too.
template <typename Scans>
NQBENCH_INLINE bool ends_text(const Scans&, unsigned b) {
    if constexpr (requires { requires Scans::lf_ends_text; }) {
        return b == 0 || b == '\n';
    } else {
        return b == 0;
    }
}

// skip_blanks, but for scans whose text the LF ends, which it then stops at.
template <typename Scans>
NQBENCH_INLINE const char* skip_blanks_in(const Scans&, const char* p) {
    if constexpr (requires { requires Scans::lf_ends_text; }) {
        p = skip_byte(p, ' ');
        while (byte_at(p) == ' ' || byte_at(p) == '\t' || byte_at(p) == '\r') ++p;
        return p;
    } else {
        return skip_blanks(p);
    }
}

#if defined(NQBENCH_HAS_SSE2) || defined(NQBENCH_HAS_NEON)
// The padded reader over 16-byte blocks, of the SSE2 and NEON levels: on x86-64 and aarch64 the
// one that every processor of the build target runs.
struct padded_baseline_scans {};

NQBENCH_INLINE const char* iri_end(const padded_baseline_scans&, const char* p) {
    return scan_iri_end_baseline(p);
}
NQBENCH_INLINE const char* label_end(const padded_baseline_scans&, const char* p) {
    return scan_label_baseline(p);
}
NQBENCH_INLINE const char* string_end(const padded_baseline_scans&, const char* p) {
    return scan_string_end_baseline(p);
}
#endif

// p is at '<'. Resumes after the '>', or at the terminator when it never comes.
template <typename Scans>
NQBENCH_INLINE const char* read_iri(const Scans& s, const char* p) {
    // A branch, which nearly always goes one way, keeps the load of the '>' out of the chain
    // from one term's end to the next term's start.
    return skip_byte(iri_end(s, p + 1), '>');
}

// p is at '_'. The byte after it is taken to be the ':' of "_:" and not examined, unless it
// is the terminator, which nothing may read past.
template <typename Scans>
NQBENCH_INLINE const char* read_blank_node(const Scans& s, const char* p) {
    if (ends_text(s, byte_at(p + 1))) return p + 1;
    return label_end(s, p + 2);
}

// p is just after a short or empty string's closing quote: a datatype IRI, a language tag,
// or nothing.
template <typename Scans>
NQBENCH_INLINE const char* read_suffix(const Scans& s, const char* p) {
    p = skip_blanks_in(s, p);
    if (byte_at(p) == '@') return label_end(s, p + 1);
    if (byte_at(p) != '^' || byte_at(p + 1) != '^') return p;
    if (byte_at(p + 2) == '<') return read_iri(s, p + 2);
    return p + 2;
}

// p is just after the opening quotes of a long string. No escapes: it ends at the first run
// of three quotes, and no suffix is read after it.
template <typename Scans>
NQBENCH_INLINE const char* read_long_string(const Scans& s, const char* p) {
    for (;;) {
        p = string_end(s, p);
        if (ends_text(s, byte_at(p))) return p;
        if (byte_at(p) == '"' && byte_at(p + 1) == '"' && byte_at(p + 2) == '"') return p + 3;
        ++p;
    }
}

// p is just after the opening quote of a short string. A backslash steps over the byte after
// it, whatever it is, except the terminator.
template <typename Scans>
NQBENCH_INLINE const char* read_short_string(const Scans& s, const char* p) {
    for (;;) {
        p = string_end(s, p);
        switch (byte_at(p)) {
        case 0: return p;
        case '"': return read_suffix(s, p + 1);
        default:
            if (ends_text(s, byte_at(p))) return p;     // the LF, where it ends the text
            p += ends_text(s, byte_at(p + 1)) ? 1 : 2;  // a backslash
        }
    }
}

// p is at the opening quote.
template <typename Scans>
NQBENCH_INLINE const char* read_literal(const Scans& s, const char* p) {
    if (byte_at(p + 1) != '"') return read_short_string(s, p + 1);
    if (byte_at(p + 2) == '"') return read_long_string(s, p + 3);
    return read_suffix(s, p + 2);
}

// p is where a term may start, past any blanks. The IRI, which nearly every subject and predicate
// is, is tested for first. The delimited read of short lines (scan_avx2.h) has its own steps for
// the terms that it reads, read_delimited_subject and read_delimited_object: a change to what this
// step reads must be made there too. The empty asm keeps the tests in this order: clang would merge
// them into a switch that tests for '"' and '_' first, two more branches on every term.
template <typename Scans>
NQBENCH_INLINE const char* read_term_at(const Scans& s, const char* p, const char** term) {
    unsigned b = byte_at(p);
    *term = p;
    if (b == '<') return read_iri(s, p);
    __asm__("" : "+r"(b));
    if (b == '_') return read_blank_node(s, p);
    if (b == '"') return read_literal(s, p);
    *term = nullptr;
    return p;
}

template <typename Scans>
NQBENCH_INLINE const char* read_term_with(const Scans& s, const char* text, const char** term) {
    return read_term_at(s, skip_blanks_in(s, text), term);
}

// p is where a graph may start, past any blanks. Returns where the graph ends, as a scan of
// its IRI or label finds it. Only a blank node is branched on: on every other line the IRI's
// scan runs from the byte after p. Where no graph starts, p is at the line's '.', at trailing
// text or at the terminator, and the scan stops at the terminator or within the trailing text;
// from the terminator itself, at once.
template <typename Scans>
NQBENCH_INLINE const char* graph_end_unbranched(const Scans& s, const char* p) {
    if (byte_at(p) == '_') return read_blank_node(s, p);
    return iri_end(s, p + (byte_at(p) != 0));
}

// Only '<' and '_' open a graph: a literal in the fourth place is trailing text. (The delimited
// read of short lines has its own form of this step, read_delimited_graph in scan_avx2.h: a change
// here must be made there too.) The graph is scanned to its end, its '>' or the end of its label,
// as the other terms are, though nothing is read after it: the compiler is told that the end is
// used, lest it drop the scan whose result would go unused.
//
// A dump's lines may name a graph or not at random, and a branch on it is then mispredicted on
// every fifth line, say. A form of the scans that says `unbranched_graph` finds the graph's end
// with graph_end_unbranched instead, and the quad's graph is picked by a conditional move,
// whose condition the empty asm hides lest the compiler branch on it after all. That form is
// the AVX2 one, whose step of two 32-byte blocks costs less than the branch that it saves. The
// others keep the branch: the baseline's four blocks a step cost short lines without a graph
// more than they save on a dump, and so do the instructions of the move in a run of short lines.
//
// Returns where the branched form stopped: the graph's end, or where no graph starts.
template <typename Scans>
NQBENCH_INLINE const char* read_graph(const Scans& s, const char* p, quad* q) {
    p = skip_blanks_in(s, p);
    if constexpr (requires { requires Scans::unbranched_graph; }) {
        const char* end = graph_end_unbranched(s, p);
        __asm__ volatile("" : : "r"(end));
        int named = byte_at(p) == '<' || byte_at(p) == '_';
        __asm__("" : "+r"(named));
        q->graph = named != 0 ? p : nullptr;
        q->has_graph = named;
        return end;
    } else {
        const char* end = p;
        switch (byte_at(p)) {
        case '<': end = iri_end(s, p + 1); break;
        case '_': end = read_blank_node(s, p); break;
        default:
            q->graph = nullptr;
            q->has_graph = 0;
            return p;
        }
        __asm__ volatile("" : : "r"(end));
        q->graph = p;
        q->has_graph = 1;
        return end;
    }
}

// parse_line_with, storing in *end where the reading stopped: where the missing term would
// start, or the graph's end, or where no graph starts. With scans whose text the LF ends, that
// is at the line's LF or before it.
template <typename Scans>
NQBENCH_INLINE int parse_line_to(const Scans& s, const char* line, quad* q, const char** end) {
    const char* p = read_term_with(s, line, &q->subject);
    *end = p;
    if (q->subject == nullptr) return 0;
    *end = p = read_term_with(s, p, &q->predicate);
    if (q->predicate == nullptr) return 0;
    *end = p = read_term_with(s, p, &q->object);
    if (q->object == nullptr) return 0;
    *end = read_graph(s, p, q);
    return 1;
}

template <typename Scans>
NQBENCH_INLINE int parse_line_with(const Scans& s, const char* line, quad* q) {
    const char* end = nullptr;
    return parse_line_to(s, line, q, &end);
}

// parse_line_with on two lines at once, each with scans of its own and given from its first
// byte that is not a blank, into quads that start cleared. Each term's start waits on the last
// one's end; two lines' chains of terms run side by side. Where either line lacks a term, each
// is parsed again alone, from a cleared quad.
template <typename Scans>
NQBENCH_INLINE void parse_two_lines_with(const Scans& sa, const Scans& sb, const char* a,
                                         const char* b, quad* qa, quad* qb, int found[2]) {
    const char* pa = read_term_at(sa, a, &qa->subject);
    const char* pb = read_term_at(sb, b, &qb->subject);
    if (qa->subject != nullptr && qb->subject != nullptr) {
        pa = read_term_with(sa, pa, &qa->predicate);
        pb = read_term_with(sb, pb, &qb->predicate);
        if (qa->predicate != nullptr && qb->predicate != nullptr) {
            pa = read_term_with(sa, pa, &qa->object);
            pb = read_term_with(sb, pb, &qb->object);
            if (qa->object != nullptr && qb->object != nullptr) {
                read_graph(sa, pa, qa);
                read_graph(sb, pb, qb);
                found[0] = found[1] = 1;
                return;
            }
        }
    }
    *qa = quad{nullptr, nullptr, nullptr, nullptr, 0};
    *qb = quad{nullptr, nullptr, nullptr, nullptr, 0};
    found[0] = parse_line_with(sa, a, qa);
    found[1] = parse_line_with(sb, b, qb);
}

// A level's scans out of line, for its entry's hooks (level_entry::scans), which the tests and
// the benchmarks run at every level: the padded scans of `Scans`, and those over the window of a
// short line that `window_at` takes from the line's start.
template <typename Scans>
const char* iri_end_of(const char* p) {
    return iri_end(Scans{}, p);
}
template <typename Scans>
const char* string_end_of(const char* p) {
    return string_end(Scans{}, p);
}
template <typename Scans>
const char* label_end_of(const char* p) {
    return label_end(Scans{}, p);
}

template <auto window_at>
const char* iri_end_in_window(const char* start, const char* p) {
    return iri_end(window_at(start), p);
}
template <auto window_at>
const char* string_end_in_window(const char* start, const char* p) {
    return string_end(window_at(start), p);
}
template <auto window_at>
const char* label_end_in_window(const char* start, const char* p) {
    return label_end(window_at(start), p);
}

// A line of fewer than 64 bytes that ends at its first LF or zero byte, as a run of short lines
// reads it (read_delimited_quad, of a window_at's scans): its window is taken over the LF, which is
// then made its terminator. Returns 1 with q filled when the delimiters read the line, else 0. The
// window_reach bytes from line must be readable.
template <auto window_at>
int read_delimited_quad_in_window(char* line, quad* q) {
    auto s = window_at(line);
    char* end = line;
    while (*end != '\n' && *end != 0) ++end;
    *end = 0;
    return read_delimited_quad(s, skip_blanks(line), q) ? 1 : 0;
}

}  // namespace
}  // namespace nqbench::inline NQBENCH_LEVEL_NS

#include "parse.h"
#include "scan.h"

namespace {

// p is at '<'. Resumes after the '>', or at the terminator when it never comes.
const char* read_iri(const char* p) {
    const char* end = scan_iri_end(p + 1);
    return byte_at(end) == '>' ? end + 1 : end;
}

// p is at '_'. The byte after it is taken to be the ':' of "_:" and not examined, unless it
// is the terminator, which nothing may read past.
const char* read_blank_node(const char* p) {
    if (byte_at(p + 1) == 0) return p + 1;
    return scan_label(p + 2);
}

// p is just after a short or empty string's closing quote: a datatype IRI, a language tag,
// or nothing.
const char* read_suffix(const char* p) {
    p = skip_blanks(p);
    if (byte_at(p) == '@') return scan_label(p + 1);
    if (byte_at(p) != '^' || byte_at(p + 1) != '^') return p;
    if (byte_at(p + 2) == '<') return read_iri(p + 2);
    return p + 2;
}

// p is just after the opening quotes of a long string. No escapes: it ends at the first run
// of three quotes, and no suffix is read after it.
const char* read_long_string(const char* p) {
    for (;;) {
        p = scan_string_end(p);
        if (byte_at(p) == 0) return p;
        if (byte_at(p) == '"' && byte_at(p + 1) == '"' && byte_at(p + 2) == '"') return p + 3;
        ++p;
    }
}

// p is just after the opening quote of a short string. A backslash steps over the byte after
// it, whatever it is, except the terminator.
const char* read_short_string(const char* p) {
    for (;;) {
        p = scan_string_end(p);
        switch (byte_at(p)) {
        case 0: return p;
        case '"': return read_suffix(p + 1);
        default: p += byte_at(p + 1) == 0 ? 1 : 2;  // a backslash
        }
    }
}

// p is at the opening quote.
const char* read_literal(const char* p) {
    if (byte_at(p + 1) != '"') return read_short_string(p + 1);
    if (byte_at(p + 2) == '"') return read_long_string(p + 3);
    return read_suffix(p + 2);
}

}  // namespace

const char* read_term(const char* text, const char** term) {
    const char* p = skip_blanks(text);
    switch (byte_at(p)) {
    case '<': *term = p; return read_iri(p);
    case '_': *term = p; return read_blank_node(p);
    case '"': *term = p; return read_literal(p);
    default: *term = nullptr; return p;
    }
}

// The plain reading that bench/plain.sh holds nqbench to: both passes written as their rules
// read, with nothing of the library's, built for the same target as the binary. One fgets into a
// 4096-byte buffer a chunk, and one byte loop over it; the term reader reads byte by byte.
//
//   nqbench-plain FILE [full]    prints the pass's summary line, as nqbench does
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Bit n set for the bytes 0x00-0x20 that are stop bytes; the clear ones are tab, LF, CR, space.
constexpr std::uint64_t stop_bytes = 0xFFFFFFFEFFFFD9FF;

unsigned byte_at(const char* p) { return static_cast<unsigned char>(*p); }

bool is_blank(unsigned b) { return b <= 0x20 && ((stop_bytes >> b) & 1) == 0; }

const char* skip_blanks(const char* p) {
    while (is_blank(byte_at(p))) ++p;
    return p;
}

const char* scan_iri(const char* p) {
    while (byte_at(p) != '>' && byte_at(p) != 0) ++p;
    return byte_at(p) == '>' ? p + 1 : p;
}

const char* scan_label(const char* p) {
    for (;; ++p) {
        unsigned b = byte_at(p);
        if (b == 0 || b == ' ' || b == '\t' || b == '\n' || b == '.') return p;
    }
}

// After a short or empty literal's closing quote.
const char* read_suffix(const char* p) {
    p = skip_blanks(p);
    if (byte_at(p) == '^') {
        if (byte_at(p + 1) != '^') return p;
        if (byte_at(p + 2) == '<') return scan_iri(p + 3);
        return p + 2;
    }
    if (byte_at(p) == '@') return scan_label(p + 1);
    return p;
}

const char* read_literal(const char* p) {
    if (byte_at(p + 1) == '"' && byte_at(p + 2) == '"') {
        for (p += 3; byte_at(p) != 0; ++p) {
            if (byte_at(p) == '"' && byte_at(p + 1) == '"' && byte_at(p + 2) == '"') return p + 3;
        }
        return p;
    }
    if (byte_at(p + 1) == '"') return read_suffix(p + 2);
    for (++p;;) {
        unsigned b = byte_at(p);
        if (b == 0) return p;
        if (b == '"') return read_suffix(p + 1);
        p += b == '\\' && byte_at(p + 1) != 0 ? 2 : 1;
    }
}

const char* read_term(const char* text, const char** term) {
    const char* p = skip_blanks(text);
    *term = nullptr;
    switch (byte_at(p)) {
    case '<': *term = p; return scan_iri(p + 1);
    case '_':
        *term = p;
        return byte_at(p + 1) == 0 ? p + 1 : scan_label(p + 2);
    case '"': *term = p; return read_literal(p);
    default: return p;
    }
}

struct quad {
    const char* subject;
    const char* predicate;
    const char* object;
    const char* graph;
    int has_graph;
};

int parse_line(const char* line, quad* q) {
    const char* p = read_term(line, &q->subject);
    if (q->subject == nullptr) return 0;
    p = read_term(p, &q->predicate);
    if (q->predicate == nullptr) return 0;
    p = read_term(p, &q->object);
    if (q->object == nullptr) return 0;
    p = skip_blanks(p);
    if (byte_at(p) == '<' || byte_at(p) == '_') {
        read_term(p, &q->graph);
        q->has_graph = 1;
    } else {
        q->graph = nullptr;
        q->has_graph = 0;
    }
    return 1;
}

long parse_file_fast(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::perror("fopen");
        return -1;
    }
    char buf[4096];
    long scanned = 0, counted = 0;
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        ++scanned;
        const char* p = skip_blanks(buf);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        unsigned markers = 0, stops = 0;
        for (; byte_at(p) != 0; ++p) {
            if (byte_at(p) == '<' || (byte_at(p) == '_' && byte_at(p + 1) == ':')) ++markers;
            if (byte_at(p) == '.') ++stops;
        }
        if (markers > 2 && stops > 0) ++counted;
    }
    std::fclose(f);
    std::printf("快速统计: %ld 行 (扫描 %ld 行)\n", counted, scanned);
    return counted;
}

long parse_file_full(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::perror("fopen");
        return -1;
    }
    char buf[4096];
    long succeeded = 0, failed = 0;
    quad q;
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        std::size_t n = std::strlen(buf);
        while (n > 1 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
        const char* p = skip_blanks(buf);
        if (byte_at(p) == 0 || byte_at(p) == '#') continue;
        q = quad{nullptr, nullptr, nullptr, nullptr, 0};
        if (parse_line(buf, &q) == 1) {
            ++succeeded;
        } else {
            ++failed;
        }
        // The terms found are the pass's work: keep the compiler from dropping it.
        __asm__ volatile("" : : "m"(q));
    }
    std::fclose(f);
    std::printf("完整解析: %ld 成功, %ld 失败\n", succeeded, failed);
    return succeeded;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: nqbench-plain FILE [full]\n", stderr);
        return 1;
    }
    bool full = argc > 2 && std::strcmp(argv[2], "full") == 0;
    return (full ? parse_file_full(argv[1]) : parse_file_fast(argv[1])) < 0 ? 1 : 0;
}

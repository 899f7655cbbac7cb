// Deterministic, realistic N-Quads: long IRIs as in public dumps, blank nodes, language-tagged
// literals in several scripts, typed literals, escaped quotes, a graph on most lines, rare
// comments and blank lines, and about 0.2% of lines over 4095 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace nqgen {

// xorshift64*: fast, and the same stream on every platform.
struct rng {
    std::uint64_t state;
};

inline std::uint64_t next(rng* r) {
    r->state ^= r->state >> 12;
    r->state ^= r->state << 25;
    r->state ^= r->state >> 27;
    return r->state * 2685821657736338717ULL;
}

inline std::uint64_t below(rng* r, std::uint64_t n) { return next(r) % n; }

inline const char* const hosts[] = {
    "http://dbpedia.org/resource/",
    "http://www.wikidata.org/entity/Q",
    "https://data.europeana.eu/item/2048128/",
    "http://purl.uniprot.org/uniprot/P",
    "https://www.openstreetmap.org/way/",
    "http://yago-knowledge.org/resource/",
};
inline const char* const predicates[] = {
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#type",
    "http://www.w3.org/2000/01/rdf-schema#label",
    "http://schema.org/description",
    "http://www.w3.org/2004/02/skos/core#altLabel",
    "http://dbpedia.org/ontology/birthDate",
    "http://www.wikidata.org/prop/direct/P31",
    "http://purl.org/dc/terms/subject",
    "http://www.w3.org/2002/07/owl#sameAs",
};
inline const char* const graphs[] = {
    "http://dbpedia.org/graph/2024-06/en",
    "http://www.wikidata.org/graph/truthy",
    "https://data.europeana.eu/graph/provider/2048128",
};
inline const char* const datatypes[] = {
    "http://www.w3.org/2001/XMLSchema#date",
    "http://www.w3.org/2001/XMLSchema#integer",
    "http://www.w3.org/2001/XMLSchema#decimal",
    "http://www.w3.org/2001/XMLSchema#dateTime",
};
struct tagged {
    const char* text;
    const char* tag;
};
inline const tagged texts[] = {
    {"Ada Lovelace", "en"},
    {"Analytical Engine, described in \\\"Sketch of the Analytical Engine\\\"", "en"},
    {"查尔斯·巴贝奇是英国数学家、发明家", "zh"},
    {"ロンドンはイギリスの首都である", "ja"},
    {"서울특별시는 대한민국의 수도이다", "ko"},
    {"Москва — столица России", "ru"},
    {"القاهرة هي عاصمة مصر", "ar"},
    {"Ελληνική Δημοκρατία", "el"},
    {"Zürich ist die größte Stadt der Schweiz", "de"},
    {"Line one\\nline two\\twith a tab", "en-GB"},
};

inline void put_iri(std::string* out, rng* r) {
    *out += '<';
    *out += hosts[below(r, std::size(hosts))];
    *out += std::to_string(below(r, 90000000) + 1000);
    if (below(r, 3) == 0) *out += "_(disambiguation_page)";
    *out += '>';
}

inline void put_object(std::string* out, rng* r) {
    switch (below(r, 8)) {
    case 0:
    case 1:
    case 2: put_iri(out, r); return;
    case 3: *out += "_:b" + std::to_string(below(r, 1000000)); return;
    case 4:
        *out += '"' + std::to_string(below(r, 3000000)) + "\"^^<" +
                datatypes[below(r, std::size(datatypes))] + '>';
        return;
    default: {
        const tagged& t = texts[below(r, std::size(texts))];
        *out += '"';
        *out += t.text;
        *out += "\"@";
        *out += t.tag;
    }
    }
}

inline void put_long_literal(std::string* out, rng* r) {
    *out += '"';
    std::size_t target = out->size() + 4200 + static_cast<std::size_t>(below(r, 6000));
    while (out->size() < target) {
        *out += texts[below(r, std::size(texts))].text;
        *out += ' ';
    }
    *out += "\"@en";
}

inline void put_line(std::string* out, rng* r) {
    std::uint64_t roll = below(r, 10000);
    if (roll < 5) {
        *out += "# dump segment " + std::to_string(below(r, 1000)) + "\n";
        return;
    }
    if (roll < 10) {
        *out += '\n';
        return;
    }
    if (below(r, 10) == 0) {
        *out += "_:b" + std::to_string(below(r, 1000000));
    } else {
        put_iri(out, r);
    }
    *out += " <";
    *out += predicates[below(r, std::size(predicates))];
    *out += "> ";
    if (roll < 30) {
        put_long_literal(out, r);
    } else {
        put_object(out, r);
    }
    if (below(r, 10) < 8) {
        *out += " <";
        *out += graphs[below(r, std::size(graphs))];
        *out += '>';
    }
    *out += " .\n";
}

// A feature's outline as a WKT literal, as geographic dumps hold them: 5 to 20 KB a line.
inline void put_geometry_line(std::string* out, rng* r) {
    *out += "<https://www.openstreetmap.org/way/" + std::to_string(below(r, 900000000)) +
            "> <http://www.opengis.net/ont/geosparql#asWKT> \"POLYGON((";
    std::size_t target = out->size() + 5000 + static_cast<std::size_t>(below(r, 15000));
    for (bool first = true; out->size() < target; first = false) {
        if (!first) *out += ", ";
        *out += std::to_string(below(r, 360)) + '.' + std::to_string(below(r, 10000000)) + ' ' +
                std::to_string(below(r, 180)) + '.' + std::to_string(below(r, 10000000));
    }
    *out += "))\"^^<http://www.opengis.net/ont/geosparql#wktLiteral> <";
    *out += graphs[below(r, std::size(graphs))];
    *out += "> .\n";
}

// A short statement of numbers and short IRIs, about 50 bytes.
inline void put_short_line(std::string* out, rng* r) {
    *out += "<http://ex.org/s" + std::to_string(below(r, 1000000)) + "> <http://ex.org/p" +
            std::to_string(below(r, 10)) + "> \"" + std::to_string(below(r, 10000)) + "\" .\n";
}

// The shapes of input that the benchmarks measure besides the dump itself.
enum class shape { dump, zeros, crlf, long_lines, short_lines };

// Appends whole lines of the shape to out until it holds at least `bytes` more bytes. (The
// zeros are the dump's; see put_zeros.)
inline void append_lines(std::string* out, std::size_t bytes, rng* r, shape s = shape::dump) {
    std::size_t target = out->size() + bytes;
    while (out->size() < target) {
        switch (s) {
        case shape::long_lines: put_geometry_line(out, r); break;
        case shape::short_lines: put_short_line(out, r); break;
        case shape::crlf:
            put_line(out, r);
            out->back() = '\r';
            *out += '\n';
            break;
        default: put_line(out, r);
        }
    }
}

// Writes a zero byte over the first byte other than an LF at or after each multiple of 64 KiB
// of the output, `at` being where text starts in it.
inline void put_zeros(std::string* text, std::uint64_t at) {
    constexpr std::uint64_t every = 64 << 10;
    for (std::uint64_t next = (at + every - 1) / every * every; next < at + text->size();
         next += every) {
        auto i = static_cast<std::size_t>(next - at);
        while (i < text->size() && (*text)[i] == '\n') ++i;
        if (i < text->size()) (*text)[i] = '\0';
    }
}

}  // namespace nqgen

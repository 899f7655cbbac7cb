// The levels of this build that this processor runs, from the one table of them (level_table),
// for tests that check each against the bytewise reference; and the levels of every target.
#pragma once

#include <string>
#include <vector>

#include "common/dispatch.h"
#include "common/levels.h"

inline std::vector<const nqbench::level_entry*> supported_entries() {
    std::vector<const nqbench::level_entry*> entries;
    for (const nqbench::level_entry* e : nqbench::level_table()) {
        if (nqbench::runs_level(e->level)) entries.push_back(e);
    }
    return entries;
}

inline std::vector<nqbench::simd_level> supported_levels() {
    std::vector<nqbench::simd_level> levels;
    for (const nqbench::level_entry* e : supported_entries()) levels.push_back(e->level);
    return levels;
}

// Every level of every target, this build's and the others'.
inline std::vector<nqbench::simd_level> every_level() {
    std::vector<nqbench::simd_level> levels;
    for (unsigned value = 0; nqbench::is_level(value); ++value) {
        levels.push_back(static_cast<nqbench::simd_level>(value));
    }
    return levels;
}

inline std::string describe(nqbench::simd_level level) { return nqbench::level_name(level); }

// What the fuzz targets that read their input through a file share: a check that stops the run
// where a property fails, and the file, the run's own, that each input is written to.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A file of the run's own, rewritten for each input and removed at exit.
struct scratch_file {
    std::string path;
    scratch_file() : path(std::filesystem::temp_directory_path() / "nqbench-fuzz-XXXXXX") {
        int fd = mkstemp(path.data());
        check(fd >= 0);
        close(fd);
    }
    ~scratch_file() { std::remove(path.c_str()); }
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    check(out.good());
}

}  // namespace

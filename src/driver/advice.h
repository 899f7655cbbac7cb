// What the driver tells the user on standard error when a run's input is not what it looks
// like: how to read a compressed input decompressed, as a command that works when pasted into
// a shell, with a decompressor that this machine has.
#pragma once

#include <cstddef>
#include <cstdio>

namespace nqbench {

// Writes bytes as one word that a POSIX shell reads back as those bytes: as they are when no
// byte is one that a shell takes apart; else in single quotes, each quote among them written
// '\''; and, when the bytes hold a control byte or are not UTF-8, which would split the line or
// garble the terminal, as $'...' with those bytes escaped (bash, zsh, ksh and POSIX shells of
// 2024 read it).
void write_shell_word(std::FILE* out, const char* p, std::size_t n);

// A word of a command that names a file: as write_shell_word, with "./" in front when it starts
// with '-', so that no program takes it for an option.
void write_path_word(std::FILE* out, const char* path);

// Finds an executable regular file named `name` in the directories of `search_path` (a PATH
// value: an empty entry is the working directory) and returns true when there is one. Runs no
// shell.
bool find_on_path(const char* name, const char* search_path);

// What the advice is built from: the run as the user typed it, and the environment.
struct advice_context {
    const char* program;      // the program as it was invoked (argv[0])
    const char* path;         // the input's path
    const char* mode;         // what follows the path on the command line: "" or " full"
    const char* search_path;  // PATH, or null when it is not set
    const char* tmpdir;       // TMPDIR, or null
};

// Says that the counts are those of `compression` ("gzip", "bzip2", "xz" or "zstd") bytes and
// how to read the input instead: a file decompressed into a file first, which times the parse
// alone: beside it or, where its directory cannot be written, in TMPDIR when that is a
// directory that can be written, else in /tmp, else in the working directory, under a name that
// no file has yet (a number added where the first choice is taken); a pipe (or a
// standard input whose file has no name) with the decompressor in front of it, which makes the
// time reported several times a file's. It names the fastest decompressor of the format
// on the PATH, or, when there is none, the fastest one with the package that brings it.
void write_compression_advice(std::FILE* out, const advice_context& run, const char* compression);

}  // namespace nqbench

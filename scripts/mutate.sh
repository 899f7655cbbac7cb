#!/usr/bin/env bash
# Breaks the hot paths on purpose, one break at a time, and checks that the test suite sees each:
#
#   scripts/mutate.sh [-j LANES] [NAME ...]     default: every break, a lane per two processors
#
# Each break replaces one piece of text that occurs exactly once in one file; a piece that no
# longer occurs, or occurs twice, fails the run, so the table follows the code as it moves. A
# break is caught when the suite fails (a crash or a timeout is a failure too). A break that does
# not build is a fault of the table: a test cannot catch what never runs. The suite runs without
# the multi-gigabyte cases, which a break of a kernel changes as the small ones do.
#
# Each lane works in a copy of the sources with its own build directory, so that each break
# rebuilds only what it touches. The lanes build the test preset; a break of code that only
# another target builds (NEON: aarch64) names that preset in a line "preset: NAME" of its row,
# and the rows of each such preset share one more lane, which builds it (a cross preset runs the
# suite under its emulator). On this 15-core machine the whole table took 15.5 minutes within
# .ci/run, beside its other steps.
set -euo pipefail
cd "$(dirname "$0")/.."

lanes=$((($(nproc) + 1) / 2))
if [ "${1:-}" = -j ]; then
    lanes=$2
    shift 2
fi
case "$lanes" in '' | *[!0-9]* | 0)
    echo "usage: $0 [-j LANES] [NAME ...]" >&2
    exit 2
    ;;
esac

# The table: "@ name: what the break does", the file, then "- text" and "+ its replacement".
# Breaks that change nothing a test could see are left out: a whole line of 4095 bytes taken
# with its LF as one chunk (the chunk's text is the same, and the LF alone is a blank line), and
# no break just past the data in the break map (the zero byte after the bytes read is one, and
# where it lies in no mapped word, next_break still lands past the data). A processor's answer
# broken by reading a neighbouring bit passes where that bit is set too (HWCAP bit 13, VFPv3,
# beside NEON's): those rows read a bit that no such processor sets.
table=$(cat <<'EOF'
# The term reader's exact scans, which the public entry points run.
@ exact-iri-delimiters: '>' ends labels too
src/parse/scan.h
-     at('>') = 1;
+     at('>') = 3;
@ exact-scan-turn: the fourth byte of a turn reported as the third
src/parse/scan.h
-         if (exact_delimiters.scans[byte_at(p + 3)] & set) return p + 3;
+         if (exact_delimiters.scans[byte_at(p + 3)] & set) return p + 2;
@ blank-node-colon: a blank node's label read from the byte after its '_'
src/parse/reader.h
-     return label_end(s, p + 2);
+     return label_end(s, p + 1);

# The scalar level's reader over lines that their LF ends, not terminated, and its walk over them,
# which 32-bit targets run.
@ line-ends-text-lf: the LF no end of the text
src/parse/reader.h
-         return b == 0 || b == '\n';
+         return b == 0;
@ line-blanks-lf: the blanks skipped over the LF
src/parse/reader.h
-         while (byte_at(p) == ' ' || byte_at(p) == '\t' || byte_at(p) == '\r') ++p;
+         while (byte_at(p) == ' ' || byte_at(p) == '\t' || byte_at(p) == '\r' || byte_at(p) == '\n') ++p;
@ line-iri-lf: the IRI scan runs over the LF
src/parse/reader.h
-     return scan_swar<'>', '\n', 0>(p);
+     return scan_swar<'>', 0>(p);
@ line-string-lf: the string scan runs over the LF
src/parse/reader.h
-     return scan_swar<'"', '\\', '\n', 0>(p);
+     return scan_swar<'"', '\\', 0>(p);
@ line-string-end-lf: a short string that the LF ends read on
src/parse/reader.h
-             if (ends_text(s, byte_at(p))) return p;     // the LF, where it ends the text
+             if (byte_at(p) == 0) return p;
@ line-backslash-lf: a backslash before the LF steps over it
src/parse/reader.h
-             p += ends_text(s, byte_at(p + 1)) ? 1 : 2;  // a backslash
+             p += byte_at(p + 1) == 0 ? 1 : 2;  // a backslash
@ line-long-string-lf: a long string that the LF ends read on
src/parse/reader.h
-         if (ends_text(s, byte_at(p))) return p;
-         if (byte_at(p) == '"' && byte_at(p + 1) == '"' && byte_at(p + 2) == '"') return p + 3;
+         if (byte_at(p) == 0) return p;
+         if (byte_at(p) == '"' && byte_at(p + 1) == '"' && byte_at(p + 2) == '"') return p + 3;
@ line-blank-node-lf: a "_" before the LF takes the LF for its ':'
src/parse/reader.h
-     if (ends_text(s, byte_at(p + 1))) return p + 1;
+     if (byte_at(p + 1) == 0) return p + 1;
@ line-suffix-blanks: the blanks before a suffix skipped over the LF
src/parse/reader.h
-     p = skip_blanks_in(s, p);
-     if (byte_at(p) == '@') return label_end(s, p + 1);
+     p = skip_blanks(p);
+     if (byte_at(p) == '@') return label_end(s, p + 1);
@ line-graph-stop: where no graph starts, the reading taken to stop one byte on
src/parse/reader.h
-             return p;
-         }
-         __asm__ volatile("" : : "r"(end));
+             return p + 1;
+         }
+         __asm__ volatile("" : : "r"(end));
@ line-zero-byte-lf: a zero byte inside a line taken for its LF
preset: i686
src/passes/full_lines.h
-     if (brk == end || byte_at(storage + brk) == '\n') return brk;
+     if (brk == end || byte_at(storage + brk) != 1) return brk;
@ line-chunk-limit: a line longer than the chunk limit read whole
preset: i686
src/passes/full_lines.h
-         return read_end - from < chunk_limit ? read_end : from + chunk_limit;
+         return read_end;
@ line-limit-zero: no zero byte at the limit, so that a long line's reading runs past it
preset: i686
src/passes/full_lines.h
-         storage[end] = 0;
+         storage[end] = held;
@ line-limit-restore: the zero byte at the limit left in the bytes read
preset: i686
src/passes/full_lines.h
-         storage[end] = held;
-         if (lf == end) break;
+         if (lf == end) break;
@ line-comment: a comment read as a statement
preset: i686
src/passes/full_lines.h
-         if (!ends_text(s, byte_at(first)) && byte_at(first) != '#') {
+         if (!ends_text(s, byte_at(first))) {
@ line-first-failure-lf: the first failed line looked for one byte past each LF
preset: i686
src/passes/full.cpp
-             lf = static_cast<std::size_t>(found - src->storage);
+             lf = static_cast<std::size_t>(found - src->storage) + 1;
@ line-source-zero: without a map, a chunk's zero bytes unseen
src/passes/storage.h
-     std::size_t length = strnlen(p, n);
+     std::size_t length = n;
@ line-source-lf: without a map, a chunk's LF looked for in its first half
src/passes/storage.h
-     const void* lf = std::memchr(p, '\n', length);
+     const void* lf = std::memchr(p, '\n', length / 2);

# The padded scans over 16-byte blocks: SSE2 on x86-64, NEON on aarch64.
@ sse2-scan-last-block: a step's last block unseen
src/parse/scan.h
-         for (std::size_t i = 0; i < blocks; ++i) bits |= match_bits(p + 16 * i, match) << (16 * i);
+         for (std::size_t i = 0; i + 1 < blocks; ++i) bits |= match_bits(p + 16 * i, match) << (16 * i);
@ baseline-string-backslash: a short string's scan steps over backslashes
src/parse/scan.h
-         return either(either(equal_to(v, '"'), equal_to(v, '\\')), equal_to(v, 0));
+         return either(equal_to(v, '"'), equal_to(v, 0));
@ baseline-label-full-stop: a label runs over its full stop
src/parse/scan.h
-         block16 end = either(equal_to(v, '\n'), equal_to(v, '.'));
+         block16 end = equal_to(v, '\n');
@ baseline-iri-terminator: the IRI scan runs over the terminator
src/parse/scan.h
-         return either(equal_to(v, '>'), equal_to(v, 0));
+         return either(equal_to(v, '>'), equal_to(v, '>'));
@ neon-scan-last-block: a step's last block left out of its test
preset: aarch64
src/parse/scan.h
-         for (std::size_t i = 1; i < blocks; ++i) {
+         for (std::size_t i = 1; i + 1 < blocks; ++i) {
@ neon-scan-first-byte: the nibble mask read as one bit a byte
preset: aarch64
src/parse/scan.h
-                 return p + 16 * i + first_bit(bits) / 4;
+                 return p + 16 * i + first_bit(bits) / 8;

# The AVX2 scans, padded and in a short line's window, and the plain read.
@ avx2-scan-second-block: a step's second 32-byte block unseen
src/parse/scan_avx2.h
-         std::uint64_t bits = bits_at(p) | std::uint64_t{bits_at(p + 32)} << 32;
+         std::uint64_t bits = bits_at(p);
@ avx2-string-backslash: a short string's scan steps over backslashes
src/parse/scan_avx2.h
-     return member_bits<'\0', '"', '\\'>(at);
+     return member_bits<'\0', '"'>(at);
@ avx2-label-terminator: a label runs over the terminator
src/parse/scan_avx2.h
-     __m256i end = _mm256_or_si256(_mm256_cmpeq_epi8(v, member), equal_to(v, 0));
+     __m256i end = _mm256_cmpeq_epi8(v, member);
@ avx2-iri-terminator: the IRI scan runs over the terminator
src/parse/scan_avx2.h
- NQBENCH_INLINE std::uint32_t iri_end_bits(const char* at) { return member_bits<'\0', '>'>(at); }
+ NQBENCH_INLINE std::uint32_t iri_end_bits(const char* at) { return member_bits<'>'>(at); }
@ window-high-half: the window's second half loaded a byte early
src/parse/scan_avx2.h
-     __m256i low = block_at(start), high = block_at(start + 32);
+     __m256i low = block_at(start), high = block_at(start + 31);
@ window-line-delimiters: the window's delimiters miss the backslash
src/parse/scan_avx2.h
-     return member_bits_of<'\0', '\n', '"', '>', '\\'>(v);
+     return member_bits_of<'\0', '\n', '"', '>'>(v);
@ window-iri-backslash: an IRI in a window ends at a backslash
src/parse/scan_avx2.h
-         if (b != '"' && b != '\\') return p;
+         if (b != '"') return p;
@ window-string-gt: a string in a window ends at a '>'
src/parse/scan_avx2.h
-         if (byte_at(p) != '>') return p;
+         return p;
@ window-label-bits: a window's label bits taken from its first half twice
src/parse/scan_avx2.h
-     if (s.label == 0) s.label = window_bits<label_end_bits_of>(s.low, s.high);
+     if (s.label == 0) s.label = window_bits<label_end_bits_of>(s.low, s.low);
@ window-length: the window one byte longer than its bytes
src/parse/scan_avx2.h
- inline constexpr std::size_t window_bytes = 64;
+ inline constexpr std::size_t window_bytes = 65;
@ plain-label-one-too-few: a label's last delimiter left
src/parse/scan_avx2.h
-     *delimiters &= ~std::uint64_t{0} << static_cast<unsigned>(last + 1 - s.start);
+     *delimiters &= ~std::uint64_t{0} << static_cast<unsigned>(last - s.start);
@ plain-label-none: a label's delimiters left
src/parse/scan_avx2.h
-     *delimiters &= ~std::uint64_t{0} << static_cast<unsigned>(last + 1 - s.start);
+     (void)delimiters;
@ plain-string-close: a string's end not checked to be a quote
src/parse/scan_avx2.h
-         if (byte_at(end) != '"') return nullptr;
+         (void)0;
@ plain-subject-followed: a subject IRI not checked to be followed by " <"
src/parse/scan_avx2.h
-         return three_bytes_at(end) == bytes_of('>', ' ', '<') ? end : nullptr;
+         return end;
@ plain-datatype: a datatype left to the reader
src/parse/scan_avx2.h
-         if (byte_at(end + 1) != '^') return end;
+         return end;
@ plain-graph-end: a graph IRI not checked to end at '>'
src/parse/scan_avx2.h
-         if (byte_at(take_delimiter(s, delimiters)) != '>') return false;
+         take_delimiter(s, delimiters);
@ plain-has-graph: the plain quad always names a graph
src/parse/scan_avx2.h
-     *q = quad{first, subject_end + 2, predicate_end + 2, graph, graph != nullptr};
+     *q = quad{first, subject_end + 2, predicate_end + 2, graph, 1};

# The full pass's walk over the lines.
@ walk-comment: a comment line is parsed
src/passes/full_lines.h
-     return byte_at(p) != 0 && byte_at(p) != '#';
+     return byte_at(p) != 0;
@ walk-short-comment: a comment may start a short line of a run
src/passes/full_lines.h
-     if (byte_at(text) <= '#') return false;
+     if (byte_at(text) < '#') return false;
@ walk-one-plain: of a pair whose second line is not plain, the first is parsed again
src/passes/full_lines.h
-         parse_one(sb, b, n);
+         parse_one(sa, a, n);
@ run-first-terminator: the first line of a pair in a run keeps its LF
src/passes/full_lines.h
-             la.start[la.length] = 0;
+             (void)0;
@ run-second-terminator: the second line of a pair in a run keeps its LF
src/passes/full_lines.h
-             lb.start[lb.length] = 0;
+             (void)0;
@ pair-parser: a pair with a line that lacks a term counted as found
src/parse/reader.h
-     found[0] = parse_line_with(sa, a, qa);
+     found[0] = 1 | parse_line_with(sa, a, qa);

# The break map and the chunk's extent.
@ break-map-busy: the next break looked for in the word that had none left
src/passes/storage.h
-     std::size_t found = bits != 0 ? word : map->busy[word + 1];
+     std::size_t found = bits != 0 ? word : map->busy[word];
@ break-within-word: the next word's bits joined one bit off
src/passes/storage.h
-         (two_words{map->bits[word + 1]} << 64 | map->bits[word]) >> shift);
+         (two_words{map->bits[word + 1]} << 63 | map->bits[word]) >> shift);
@ break-map-record: every word said to hold a break
src/passes/storage.h
-     busy = (static_cast<std::uint32_t>(word) & held) | (busy & ~held);
+     busy = static_cast<std::uint32_t>(word);
@ break-bits-scalar-zero: the scalar break map misses zero bytes
src/passes/storage.h
-         bits |= std::uint64_t{b == '\n' || b == 0} << i;
+         bits |= std::uint64_t{b == '\n'} << i;
@ break-bits-sse2-zero: the SSE2 break map misses zero bytes
src/passes/storage.h
-         __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, zero));
+         __m128i brk = _mm_cmpeq_epi8(v, lf);
@ break-bits-avx2-zero: the AVX2 break table misses zero bytes in each upper half
src/passes/kernels_avx2.h
- '\n', -1, -1, -1, -1, -1, 0, -1, -1,
+ '\n', -1, -1, -1, -1, -1, -1, -1, -1,
@ break-bits-neon-zero: the NEON break map misses zero bytes
preset: aarch64
src/passes/storage.h
-         brk[quarter] = vorrq_u8(equal_to(v, '\n'), equal_to(v, 0));
+         brk[quarter] = equal_to(v, '\n');
@ extent-zero-no-lf: a chunk cut by a zero byte with no LF after it takes its text's length
src/passes/storage.h
-     if (lf == nullptr) return {most, brk};
+     if (lf == nullptr) return {brk, brk};

# The fast count: its kernels and its walk.
@ marks-scalar-pair: a '_' is a marker without its ':'
src/passes/kernels.h
-         if (b == '<' || (b == '_' && byte_at(p + i + 1) == ':')) m.markers |= bit;
+         if (b == '<' || b == '_') m.markers |= bit;
@ marks-chunk-scan-end: a '_' that ends a chunk's text paired with the byte after it
src/passes/kernels.h
-         c.markers += b == '<' || (b == '_' && i + 1 < e.length && byte_at(p + i + 1) == ':');
+         c.markers += b == '<' || (b == '_' && byte_at(p + i + 1) == ':');
@ swar-chunk-cut-pair: a '_' that the most cuts from its ':' still a marker
src/passes/kernels.h
-                 markers -= byte_at(p + most - 1) == '_' && byte_at(p + most) == ':';
+                 markers -= 0;
@ swar-chunk-verdict-early: the verdict taken at two markers
src/passes/kernels.h
-         if (markers > 2 && full_stops != 0) break;
+         if (markers > 1 && full_stops != 0) break;
@ swar-chunk-lf-past-most: an LF past the most taken for the chunk's end
src/passes/kernels.h
-             if (at < most) return {{at + 1, at + 1}, {markers, 1}};
+             return {{at + 1, at + 1}, {markers, 1}};
@ swar-chunk-step-at-most: a step that ends at the most counted whole
src/passes/kernels.h
-         if (breaks == 0 && most - i > step) {
+         if (breaks == 0 && most - i >= step) {
@ swar-chunk-tops-below: the end word's marks counted through the byte at the end
src/passes/kernels.h
-     return high_bit & ~((~swar_word{0} << (4 * k)) << (4 * k));
+     return high_bit & ~((~swar_word{0} << (4 * k)) << (4 * k + 8));
@ swar-chunk-end-full-stops: the end word's full stops taken from past its end
src/passes/kernels.h
-             full_stops |= m[k].full_stops & before;
+             full_stops |= m[k].full_stops;
@ swar-chunk-count-tops: a word's markers counted by halves
src/passes/kernels.h
-     return static_cast<unsigned>(((tops >> 7) * every_byte(1)) >> (8 * (swar_bytes - 1)));
+     return static_cast<unsigned>(((tops >> 7) * every_byte(1)) >> (8 * (swar_bytes - 1) + 1));
@ swar-chunk-lf-step: the search for the LF steps over a byte a word
src/passes/kernels.h
-     for (i += step; i < most; i += swar_bytes) {
+     for (i += step; i < most; i += swar_bytes + 1) {
@ swar-zero-tops-borrow: the lowest zero byte's test lets through bytes from 0x81 up
src/passes/kernels.h
-     return (w - every_byte(1)) & ~w & high_bit;
+     return (w - every_byte(1)) & high_bit;
@ swar32-chunk-second-word: a step's second word's markers left out
preset: i686
src/passes/kernels.h
-             lanes += m[1].markers >> 7;
+             lanes += 0;
@ marks-sse2-pair: the SSE2 marks pair each '_' with the byte two on
src/passes/kernels.h
-         __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
+         __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2));
@ marks-sse2-full-stop: the SSE2 marks count commas as full stops
src/passes/kernels.h
-         __m128i full_stop = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
+         __m128i full_stop = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
@ marks-avx2-pair: the AVX2 marks miss "_:" pairs
src/passes/kernels_avx2.h
-         __m256i marker = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), pair);
+         __m256i marker = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('<'));
@ marks-avx2-half: the AVX2 marks of a word's upper half left out
src/passes/kernels_avx2.h
-     for (int half = 0; half < 2; ++half) {
+     for (int half = 0; half < 1; ++half) {
@ marks-neon-pair: the NEON marks take every '_' for a marker
preset: aarch64
src/passes/kernels.h
-         uint8x16_t pair = vandq_u8(equal_to(v, '_'), equal_to(after, ':'));
+         uint8x16_t pair = equal_to(v, '_');
@ neon-bit-mask: the NEON mask's weight of each block's eighth byte wrong
preset: aarch64
src/common/neon.h
-     const uint8x16_t weight = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201));
+     const uint8x16_t weight = vreinterpretq_u8_u64(vdupq_n_u64(0x4040201008040201));
@ fast-resume-breaks: the breaks before the resumed chunk kept
src/passes/fast_walk.h
-             m.breaks &= ~behind;
+             (void)0;
@ fast-resume-marks: the marks before the resumed chunk counted
src/passes/fast_walk.h
-             w = walk_state{next, 0 - bit_count(m.markers & behind),
+             w = walk_state{next, 0,
@ fast-limit-split: a "_:" pair parted by the chunk limit still a marker
src/passes/fast_walk.h
-             unsigned split = byte_at(p + cut - 1) == '_' && byte_at(p + cut) == ':';
+             unsigned split = 0;
@ fast-limit-branch: the walk's quick form runs where a chunk can reach its limit
src/passes/fast_walk.h
-     return base + 64 > w.start + chunk_limit;
+     return base + 64 > w.start + chunk_limit + 1;
@ fast-comment-after-blanks: a comment after blanks counted
src/passes/fast_walk.h
-     while (i < length && is_blank(byte_at(text + i))) ++i;
+     (void)0;

# The line source: refill and read loop.
@ storage-zero-byte: no zero byte after the bytes read
src/passes/line_source.cpp
-     *src->filled = 0;
+     (void)0;
@ refill-tail: the unread tail dropped on a refill
src/passes/line_source.cpp
-     src->filled = src->next + kept;
+     src->filled = src->next;
@ refill-lead: the lead before the tail filled with markers
src/passes/line_source.cpp
-     std::memset(src->storage, ' ', lead);
+     std::memset(src->storage, '<', lead);
@ read-whole-units: reads ask for any number of bytes
src/passes/line_source.cpp
-                              room >= read_unit ? room / read_unit * read_unit : room);
+                              room);
@ read-eagain-ends: EAGAIN ends the reading
src/passes/line_source.cpp
-     if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) return error;
+     if (error != EINTR) return error;
@ read-eintr-ends: EINTR ends the reading
src/passes/line_source.cpp
-     if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) return error;
+     if (error != EAGAIN && error != EWOULDBLOCK) return error;
@ read-poll-failure-ignored: a failed wait asks the read again
src/passes/line_source.cpp
-         if (errno != EINTR) return errno;
+         if (errno != EINTR) return 0;
@ read-poll-interrupted-ends: an interrupted wait ends the reading
src/passes/line_source.cpp
-         if (errno != EINTR) return errno;
+         return errno;
@ read-cut-short-kept: the chunk that a failed read cut short handed out
src/passes/line_source.h
-     return size < chunk_limit && byte_at(p + size - 1) != '\n';
+     return false;

# Dispatch and the report.
@ dispatch-order: SSE2 before AVX2
src/common/dispatch.cpp
-     &avx2_entry,
- #endif
- #if defined(__x86_64__) || defined(__i386__)
-     &sse2_entry,
+     &sse2_entry,
+ #endif
+ #if defined(__x86_64__) || defined(__i386__)
+     &avx2_entry,
@ dispatch-entry-for: a level asked for gives the best one
src/common/dispatch.cpp
-     return runs_level(wanted) ? *entry_of(wanted) : *best_entry();
+     return *best_entry();
@ runs-avx2-bmi2: AVX2 without BMI2
src/passes/level_avx2.cpp
-     return cpu.avx && cpu.xsave && cpu.saves_ymm && cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.bmi2;
+     return cpu.avx && cpu.xsave && cpu.saves_ymm && cpu.avx2 && cpu.popcnt && cpu.bmi1;
@ runs-avx2-ymm: AVX2 where the system does not save the YMM registers
src/passes/level_avx2.cpp
-     return cpu.avx && cpu.xsave && cpu.saves_ymm && cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.bmi2;
+     return cpu.avx && cpu.xsave && cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.bmi2;
@ cpu-bmi1-bit: BMI1 asked for by the withdrawn PCOMMIT bit, which no processor sets
src/common/cpu.h
-         a.bmi1 = (ebx >> 3 & 1) != 0;
+         a.bmi1 = (ebx >> 22 & 1) != 0;
@ runs-sse2: SSE2 without the processor's answer
src/passes/level_sse2.cpp
- bool runs_sse2(const cpu_answers& cpu) { return cpu.sse2; }
+ bool runs_sse2(const cpu_answers&) { return true; }
@ runs-neon: NEON never runs
preset: aarch64
src/passes/level_neon.cpp
- bool runs_neon(const cpu_answers& cpu) { return cpu.neon; }
+ bool runs_neon(const cpu_answers&) { return false; }
@ report-count-32-bit: the statement count printed through 32 bits
src/driver/output.cpp
-     std::fprintf(out, "  三元组数: %" PRId64 "\n", count);
+     std::fprintf(out, "  三元组数: %d\n", static_cast<int>(count));
@ report-rate-32-bit: the rate divided in 32 bits
src/driver/output.cpp
-         std::fprintf(out, "  每秒处理: %.0f\n", static_cast<double>(count) / elapsed_ms * 1000.0);
+         std::fprintf(out, "  每秒处理: %.0f\n", static_cast<int>(count) / elapsed_ms * 1000.0);
@ clock-32-bit: clock() read where its clock_t has 32 bits, which wrap after 36 minutes
preset: i686
src/driver/clock.h
- inline constexpr bool clock_falls_short = CLOCKS_PER_SEC < 1000000 || sizeof(std::clock_t) < 8;
+ inline constexpr bool clock_falls_short = CLOCKS_PER_SEC < 1000000;
@ mode-word-prefix: a word that starts with "full" taken for it
src/driver/main.cpp
-     bool full = next != nullptr && std::strcmp(next, "full") == 0;
+     bool full = next != nullptr && std::strncmp(next, "full", 4) == 0;

# The compressed input: its magic number, and the advice's copy.
@ magic-exact-length: an input exactly as long as a magic number taken for too short
src/passes/decode.cpp
-     if (n < m.size && !partial) return false;
+     if (n <= m.size && !partial) return false;
@ advice-suffix-only: a name that is only a suffix left with no name for the copy
src/driver/advice.cpp
-         if (n - base > s && std::strcmp(file + n - s, suffix) == 0) {
+         if (n - base >= s && std::strcmp(file + n - s, suffix) == 0) {
@ advice-not-a-file: an input that is no regular file, a FIFO say, told to decompress it
src/driver/advice.cpp
-     if (stat(run.path, &st) == 0 && S_ISREG(st.st_mode))
+     if (stat(run.path, &st) == 0)
# The compressed input's advice: where the copy goes, and that it overwrites nothing.
@ advice-taken-ignored: the copy named dump.nq though dump.nq is there
src/driver/advice.cpp
-         if (!taken(name)) return true;
+         return true;
@ advice-tmpdir-unchecked: a TMPDIR taken without asking whether it can be written
src/driver/advice.cpp
-         if (tmpdir != nullptr && tmpdir[0] != '\0' && writable_dir(tmpdir)) {
+         if (tmpdir != nullptr && tmpdir[0] != '\0') {
@ advice-link-followed: a link that leads nowhere taken for a free name
src/driver/advice.cpp
-     return lstat(name, &st) == 0 || errno != ENOENT;
+     return stat(name, &st) == 0;
# The bench scripts' check of a peer's count.
@ peer-one-triple: rapper's "1 triple" not read as a count
bench/common.sh
-     rapper*) sed -n 's/.*Parsing returned \([0-9][0-9]*\) triples\{0,1\}$/\1/p' "$out" ;;
+     rapper*) sed -n 's/.*Parsing returned \([0-9][0-9]*\) triples$/\1/p' "$out" ;;
# The scalar level's word-at-a-time compares (64-bit words here, 32-bit on i686).
@ swar-top-bit: a byte from 0x80 up taken for the byte below it
src/common/swar.h
-     return ((((low ^ every_byte(cs)) + low_seven) & ...)) | w;
+     return ((((low ^ every_byte(cs)) + low_seven) & ...));
@ swar-first-byte: the byte after the first match
src/common/swar.h
-         return static_cast<unsigned>(__builtin_ctzll(tops)) / 8;
+         return static_cast<unsigned>(__builtin_ctzll(tops)) / 8 + 1;
@ swar-gather-high: the upper 32 bytes' bits one place off
src/common/swar.h
-             high |= bits(i + 4) << (8 * i);
+             high |= bits(i + 4) << (8 * i + 1);
@ swar-scan-step: the scan steps over a word's last byte
src/parse/scan.h
-     for (;; p += swar_bytes) {
+     for (;; p += swar_bytes + 1) {
@ swar-label-full-stop: the word-at-a-time label scan runs over its full stop
src/parse/scan.h
-     return scan_swar<' ', '\t', '\n', '.', 0>(p);
+     return scan_swar<' ', '\t', '\n', 0>(p);
@ swar32-gather-pair: the second word of a pair gathered one place off
preset: i686
src/common/swar.h
-             std::uint32_t pair = (tops_of(i) >> 4) | tops_of(i + 1);
+             std::uint32_t pair = (tops_of(i) >> 5) | tops_of(i + 1);
@ bits32-count: the upper half's bits left uncounted
preset: i686
src/common/bits.h
-     return count_bits_32(static_cast<std::uint32_t>(bits)) +
-            count_bits_32(static_cast<std::uint32_t>(bits >> 32));
+     return count_bits_32(static_cast<std::uint32_t>(bits));
@ bits32-lowest: the upper half's lowest bit one place low
preset: i686
src/common/bits.h
-     return 32 + static_cast<unsigned>(__builtin_ctz(static_cast<std::uint32_t>(bits >> 32)));
+     return 31 + static_cast<unsigned>(__builtin_ctz(static_cast<std::uint32_t>(bits >> 32)));
@ bits32-nibble: the pairs added before their mask, so that a nibble of four bits counts none
preset: i686
src/common/bits.h
-     bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
+     bits = (bits + (bits >> 2)) & 0x33333333u;
@ cpu-sse2-bit: SSE2 asked for by a bit that no processor sets (IA-64's)
preset: i686
src/common/cpu.h
-     a.sse2 = (edx >> 26 & 1) != 0;
+     a.sse2 = (edx >> 30 & 1) != 0;
@ cpu-hwcap-neon: 32-bit ARM's NEON asked for by the iWMMXt bit, which only XScale sets
preset: armhf
src/common/cpu.h
-     a.neon = (getauxval(AT_HWCAP) >> 12 & 1) != 0;
+     a.neon = (getauxval(AT_HWCAP) >> 11 & 1) != 0;
@ neon32-bit-mask: 32-bit NEON's last two blocks swapped
preset: armhf
src/common/neon.h
-     uint8x8_t sum = vpadd_u8(vpadd_u8(pairs(m0), pairs(m1)), vpadd_u8(pairs(m2), pairs(m3)));
+     uint8x8_t sum = vpadd_u8(vpadd_u8(pairs(m0), pairs(m1)), vpadd_u8(pairs(m3), pairs(m2)));

# Where the counts come from: the long lines and the first failed line.
@ cut-at-limit-lf: a chunk of 4095 bytes that ends at its LF taken for a cut
src/passes/line_source.h
-     return size == chunk_limit && byte_at(p + size - 1) != '\n';
+     return size == chunk_limit;
@ record-cut-first: the first long line's number one late
src/passes/line_source.h
-     if (starts_line && r->count++ == 0) r->first = chunk - r->cuts;
+     if (starts_line && r->count++ == 0) r->first = chunk - r->cuts + 1;
@ record-cut-every-chunk: each chunk of a long line counted as a line of its own
src/passes/line_source.h
-     bool starts_line = r->cut_resumes != chunk;
+     bool starts_line = true;
@ finish-long-lines: a cut that no chunk followed kept
src/passes/line_source.h
-     if (r->cut_resumes != chunks + 1) return;
+     return;
@ cut-starts-line: every cut taken for the start of its line, so that taking back the last drops it
src/passes/line_source.h
-     r->last_cut_starts_line = starts_line;
+     r->last_cut_starts_line = true;
@ fast-walk-limit-record: the fast walk's cut at the limit left unrecorded
src/passes/fast_walk.h
-             record_cut(r, t->scanned);
+             (void)r;
@ first-failure-terminator: a line parsed again not terminated at its LF, a lone LF not blank
src/passes/full.cpp
-         *lf_byte = 0;
+         *lf_byte = held;
@ first-failure-chunk: the first failed line found again one line late
src/passes/full.cpp
-             t->first_failed_line = line_of_chunk(t->long_lines, chunk + 1);
+             t->first_failed_line = line_of_chunk(t->long_lines, chunk + 2);
@ continuation-walked: the chunk after a cut left to the level's walk
src/passes/full.cpp
-         if (!continues) {
+         if (true) {
@ continuation-unmarked: no chunk taken for the rest of a cut line
src/passes/full.cpp
-         const bool continues = t->long_lines.cut_resumes == chunks + 1;
+         const bool continues = false;
@ continuation-unmarked-32: no chunk taken for the rest of a cut line, on 32-bit x86
preset: i686
src/passes/full.cpp
-         const bool continues = t->long_lines.cut_resumes == chunks + 1;
+         const bool continues = false;
@ continuation-uncounted: a failed chunk after a cut not counted as one
src/passes/full.cpp
-                 t->continuations_failed += 1;
+                 t->continuations_failed += 0;
@ continuation-first-failure: a failed chunk after a cut named as the first failed line
src/passes/full.cpp
-             } else if (t->first_failed_line == 0) {
+             }
+             if (t->first_failed_line == 0) {
@ notes-all-continuations: failures of other lines as well told as none
src/driver/output.cpp
-     if (o.continuations_failed > 0 && o.continuations_failed == o.failed) {
+     if (o.continuations_failed > 0) {
@ notes-long-line-chunks: the long lines' chunks given as their cuts
src/driver/main.cpp
-     return {r.count, r.count + r.cuts, r.first, 0, 0, 0};
+     return {r.count, r.cuts, r.first, 0, 0, 0};
@ notes-continuations-unpassed: the driver not told of the failed chunks after cuts
src/driver/main.cpp
-     origins.continuations_failed = t.continuations_failed;
+     origins.continuations_failed = 0;
@ passed-over-pair: a blank line before a pair's second line left uncounted
src/passes/full_lines.h
-             if (!paired) ++n.passed_over;
+             if (!paired) n.passed_over += 0;
# What the level files build for their own target stays theirs: unoptimised or instrumented,
# the compilers build out of line what they would inline (g++ -Og the lambdas, clang with
# coverage a function passed by its address), and the check of the level objects must see it.
@ level-kernel-by-address: the SSE2 level's break-map kernel passed by its own address
preset: fuzz
src/passes/level_sse2.cpp
-     map_words(p, n, map, [](const char* at) { return line_break_bits_sse2(at); });
+     map_words(p, n, map, line_break_bits_sse2);
@ lambda-not-inlined: the scans' lambdas left to the compiler's choice
preset: debug
src/common/bytes.h
- #define NQBENCH_INLINE_LAMBDA __attribute__((always_inline))
+ #define NQBENCH_INLINE_LAMBDA

# Compressed input: which inputs are read decoded, where members end and the next begins, the
# decoder's time taken out of the parse's, and how a fault or a failed read ends the reading.
@ decode-detect-gzip: gzip's magic number one bit off
src/passes/decode.cpp
-     {format_kind::gzip, "\x1f\x8b", 2, 0xff},
+     {format_kind::gzip, "\x1f\x8c", 2, 0xff},
@ decode-detect-bzip2-level: bzip2 -9's block size not taken for bzip2
src/passes/decode.cpp
-     return p[3] >= '1' && p[3] <= '9';
+     return p[3] >= '1' && p[3] <= '8';
@ decode-detect-skippable: a skippable frame only with the first of its magic numbers
src/passes/decode.cpp
-     {format_kind::zstd, "\x50\x2a\x4d\x18", 4, 0xf0},
+     {format_kind::zstd, "\x50\x2a\x4d\x18", 4, 0xff},
@ decode-first-member-only: the decoding ends with the first member
src/passes/decode.cpp
-         if (!had_input && (d->at_boundary || d->read_error != 0)) {
+         if (d->at_boundary || (!had_input && d->read_error != 0)) {
@ decode-zlib-reset: zlib not reset for the next member
src/passes/decode.cpp
-         inflateReset(z);
+ 
@ decode-isal-reset: ISA-L not reset for the next member
src/passes/decode.cpp
-         d->isal.reset(s);
+ 
@ decode-bzip2-reinit: libbz2 not set up anew for the next stream
src/passes/decode.cpp
-         BZ2_bzDecompressEnd(b);
-         *b = bz_stream{};
-         d->opened = BZ2_bzDecompressInit(b, 0, 0) == BZ_OK;
+         d->opened = true;
@ decode-xz-reopen: liblzma not set up anew for the next stream
src/passes/decode.cpp
-         if (!open_xz(x)) {
+         if (false) {
@ decode-zstd-boundary: a zstd frame's end not taken for a boundary
src/passes/decode.cpp
-     } else if (rc == 0) {
-         d->at_boundary = true;
+     } else if (rc == 0) {
+         d->at_boundary = false;
@ decode-next-member-unchecked: what follows a member left to the library to judge
src/passes/decode.cpp
-         if (d->at_boundary && !next_member_starts(d)) {
+         if (false && !next_member_starts(d)) {
@ decode-xz-padding: xz's stream padding taken in any number of zero bytes
src/passes/decode.cpp
-             if (d->read_error == 0 && d->padding % 4 != 0) set_fault(d, corrupt, "stream padding");
+ 
@ decode-members-uncounted: no member counted, so that a bad header after one is not trailing
src/passes/decode.cpp
-             d->members += 1;
+             d->members += 0;
@ decode-time-kept: the decoder's time left in the parse time
src/driver/main.cpp
-         ticks = ticks > decoder_ticks ? ticks - decoder_ticks : 0;
+         ticks = ticks > decoder_ticks ? ticks : 0;
@ decode-time-unclamped: a decoder's time above the run's taken out all the same
src/driver/main.cpp
-         ticks = ticks > decoder_ticks ? ticks - decoder_ticks : 0;
+         ticks = ticks - decoder_ticks;
@ decode-thread-time: the decoder thread's time not read
src/passes/decode.cpp
-     s->cpu_ns = thread_cpu_ns();
+     s->cpu_ns = 0;
@ decode-fallback-time: without a thread, only the last decoding's time kept
src/passes/decode.cpp
-         s->cpu_ns += thread_cpu_ns() - start;
+         s->cpu_ns = thread_cpu_ns() - start;
@ decode-fallback-room: without a thread, the decoding made into the pass's room
src/passes/decode.cpp
-         s->lengths[slot] = decode_into(&s->d, s->blocks + slot * block_size, block_size);
+         s->lengths[slot] = decode_into(&s->d, s->blocks + slot * block_size, room < block_size ? room : block_size);
@ decode-read-error-first: a failed read before the fault that the decoder met
src/passes/decode.cpp
-     if (s->d.fault[0] != 0) {
-         errno = EBADMSG;
-         return -1;
-     }
-     if (s->d.read_error != 0) {
-         errno = s->d.read_error;
-         return -1;
-     }
+     if (s->d.read_error != 0) {
+         errno = s->d.read_error;
+         return -1;
+     }
+     if (s->d.fault[0] != 0) {
+         errno = EBADMSG;
+         return -1;
+     }
@ decode-fault-as-end: a stream at fault ends as a whole one, its cut-short chunk kept
src/passes/decode.cpp
-         errno = EBADMSG;
-         return -1;
+         return 0;
@ decode-read-error-lost: a failed read under the decoder taken for the input's end
src/passes/decode.cpp
-         d->read_error = error;
+         d->read_error = 0;
@ decode-head-error-lost: a read that failed before the decoder started forgotten
src/passes/decode.cpp
-     d->read_error = read_error;
+     d->read_error = 0;
@ decode-eagain-ends: under the decoder, a read with nothing to read yet ends the input
src/passes/decode.cpp
-         if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
+         if (error == EINTR) {
EOF
)

work=${MUTATE_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/nqbench-mutate.XXXXXX")}
trap 'rm -rf "$work"' EXIT
# Under ccache (CMAKE_CXX_COMPILER_LAUNCHER=ccache), paths relative to the copies, so that the
# lanes share what they compile alike.
export CCACHE_BASEDIR=$work
slow='FiveGibibytes|MoreChunksThanA32BitCountHolds|DecompressionBomb|under_valgrind|install_and_consume'

# Splits the table into a folder a break, lane by lane, keeping those named on the command line.
# Lines of "-" (or "+") in a row join into one text, line breaks included.
mkdir -p "$work/rows"
printf '%s\n' "$table" | perl -e '
    my ($dir, $lanes, @want) = @ARGV;
    my %want = map { $_ => 1 } @want;
    my (@rows, $row);
    while (my $line = <STDIN>) {
        chomp $line;
        next if $line =~ /^\s*(#|$)/;
        if ($line =~ /^@ ([\w-]+): (.*)$/) { $row = { name => $1, what => $2 }; push @rows, $row; next }
        die "table: text outside a break: $line\n" unless $row;
        if ($line =~ /^preset: ([\w-]+)$/) { $row->{preset} = $1; next }
        if ($line =~ /^([-+]) ?(.*)$/) {
            my $key = $1 eq "-" ? "from" : "to";
            $row->{$key} = defined $row->{$key} ? "$row->{$key}\n$2" : $2;
        } else {
            die "table: two files for $row->{name}\n" if defined $row->{file};
            $row->{file} = $line;
        }
    }
    my (%seen, $i, $n);
    for my $r (@rows) {
        die "table: $r->{name} twice\n" if $seen{$r->{name}}++;
        defined $r->{$_} or die "table: $r->{name} has no $_\n" for qw(file from to);
        next if @want && !$want{$r->{name}};
        # The rows of another preset share a lane of their own.
        my $lane = defined $r->{preset} ? $r->{preset} : $n++ % $lanes;
        my $folder = sprintf("%s/rows/%s.%03d", $dir, $lane, $i);
        $i++;
        mkdir $folder or die;
        for my $key (qw(name what file from to)) {
            open my $out, ">", "$folder/$key" or die;
            print $out $r->{$key};
            close $out;
        }
    }
    die "no break of that name\n" unless $i;
' "$work" "$lanes" "$@"

# Applies a break to a file of a lane's copy: replaces its text, which must occur exactly once.
# (The file is put back by copying, which leaves it newer than the objects built from the break.)
swap() {
    perl -e '
        my ($path, $from_file, $to_file) = @ARGV;
        local $/;
        my @text = map { open my $in, "<", $_ or die "$_: $!\n"; my $t = <$in>; $t } @ARGV;
        my ($text, $from, $to) = @text;
        my $n = () = $text =~ /\Q$from\E/g;
        die "$path: the text occurs $n times, not once:\n$from\n" if $n != 1;
        $text =~ s/\Q$from\E/$to/;
        open my $out, ">", $path or die;
        print $out $text;
        close $out;
    ' "$@"
}

# A lane's name is the number of a lane of the test preset, or the name of the preset it builds.
# Each lane builds and tests with its share of the processors (CMAKE_BUILD_PARALLEL_LEVEL's, or
# all), and gives a test a minute, or four under an emulator.
budget=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
jobs=$(((budget + lanes - 1) / lanes))
tests=$((jobs > 4 ? jobs : 4))
tests=$((tests < budget ? tests : budget))
# Copies the tree for a lane, once, and builds it with JOBS jobs.
build_lane() {
    local lane=$1 dir=$work/lane$1 preset=test
    case "$lane" in *[!0-9]*) preset=$lane ;; esac
    if [ ! -d "$dir/src" ]; then
        mkdir -p "$dir/src"
        git ls-files -z | xargs -0 cp --parents -t "$dir/src"
        cmake -S "$dir/src" -B "$dir/build" --preset "$preset" \
            -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >"$dir/log" 2>&1
    fi
    cmake --build "$dir/build" -j "$2" >>"$dir/log" 2>&1
}
run_lane() {
    local lane=$1 dir=$work/lane$1 timeout=60
    case "$lane" in *[!0-9]*) timeout=240 ;; esac
    if ! build_lane "$lane" "$jobs" ||
        ! ctest --test-dir "$dir/build" -E "$slow" -j "$tests" >>"$dir/log" 2>&1; then
        echo "lane $lane: the unbroken suite fails; see below" >&2
        tail -n 40 "$dir/log" >&2
        return 1
    fi
    local row name what file status=0
    for row in "$work"/rows/"$lane".*; do
        [ -e "$row" ] || continue
        name=$(<"$row/name") what=$(<"$row/what") file=$(<"$row/file")
        cp "$dir/src/$file" "$dir/unbroken"
        swap "$dir/src/$file" "$row/from" "$row/to" || return 1
        if ! cmake --build "$dir/build" -j "$jobs" >"$dir/log" 2>&1; then
            echo "BUILD FAILS  $name: $what" >&2
            tail -n 20 "$dir/log" >&2
            status=1
        elif ctest --test-dir "$dir/build" -E "$slow" -j "$tests" --timeout "$timeout" >"$dir/log" 2>&1; then
            echo "SURVIVED     $name: $what"
            status=1
        else
            echo "caught       $name: $(sed -n '/tests FAILED/,$p' "$dir/log" |
                grep -m 3 -oE '[0-9]+ - [^ ]+' | tr '\n' ' ')"
        fi
        cp "$dir/unbroken" "$dir/src/$file"
    done
    return $status
}

pids=()
start_lane() {
    run_lane "$1" >"$work/out.$1" &
    pids+=($!)
}
all=$(ls "$work/rows" | sed 's/\.[0-9]*$//' | sort -u)
for lane in $(grep '[^0-9]' <<<"$all" || true); do start_lane "$lane"; done
# Under ccache the test preset's lanes compile alike, and would all miss at once: one builds
# first, with the whole budget, and the others find what it compiled. (A build that fails shows
# when its lane runs.)
if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ] && grep -qx 0 <<<"$all"; then
    build_lane 0 "$budget" || true
fi
for lane in $(grep -v '[^0-9]' <<<"$all" || true); do start_lane "$lane"; done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
cat "$work"/out*
total=$(cat "$work"/out* | wc -l)
survived=$(cat "$work"/out* | grep -c '^SURVIVED' || true)
echo "mutations: $total run, $((total - survived)) caught, $survived survived"
exit $failed

// The processor time that the driver reads before and after a pass.
#pragma once

#include <cstdint>
#include <ctime>

namespace nqbench {

// Where clock() cannot serve, the same processor time comes from clock_gettime, in
// microseconds: where it ticks coarsely (128 times a second on FreeBSD, where a short pass would
// show 0 or 7.81 ms), and where its clock_t has 32 bits (32-bit Linux), which wrap after 36
// minutes of a million ticks a second, within a pass over a large dump.
inline constexpr bool clock_falls_short = CLOCKS_PER_SEC < 1000000 || sizeof(std::clock_t) < 8;

// Ticks of the processor clock a second.
inline constexpr double processor_ticks_per_second =
    clock_falls_short ? 1000000.0 : static_cast<double>(CLOCKS_PER_SEC);

// The processor time used so far, in ticks of processor_ticks_per_second: a million a second
// on Linux and macOS, as clock() ticks there.
inline std::int64_t read_processor_clock() {
    if constexpr (clock_falls_short) {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
    } else {
        return static_cast<std::int64_t>(std::clock());
    }
}

}  // namespace nqbench

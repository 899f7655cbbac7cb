// The processor time that the driver reads before and after a pass.
#pragma once

#include <cstdint>
#include <ctime>

namespace nqbench {

// Ticks of the processor clock a second.
inline constexpr double processor_ticks_per_second =
    CLOCKS_PER_SEC < 1000000 ? 1000000.0 : static_cast<double>(CLOCKS_PER_SEC);

// The processor time used so far, in ticks of processor_ticks_per_second. clock() ticks a
// million times a second on Linux and macOS, but 128 times on FreeBSD, where a short pass would
// show 0 or 7.81 ms: there the same time comes from clock_gettime, in microseconds.
inline std::int64_t read_processor_clock() {
    if constexpr (CLOCKS_PER_SEC < 1000000) {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
    } else {
        return static_cast<std::int64_t>(std::clock());
    }
}

}  // namespace nqbench

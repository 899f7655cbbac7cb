// Forced into a second build of the driver (-include): a processor clock that ticks 128 times a
// second, as FreeBSD's does.
#pragma once

#include <ctime>

#undef CLOCKS_PER_SEC
#define CLOCKS_PER_SEC 128

// Forced into every file of a Linux build (-include), so that it builds as on a system without
// MAP_POPULATE, as macOS and FreeBSD are.
#pragma once

#include <sys/mman.h>

#undef MAP_POPULATE

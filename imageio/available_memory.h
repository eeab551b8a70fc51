#pragma once
// How much memory the program may still take, in bytes, as the system sees it now: the
// least of the memory the system could hand out, the room left under the process's
// address-space limit, and the room left in its control group. The maximum value when
// none of them can be read.
#include <cstdint>

namespace tess {

std::uint64_t AvailableMemoryBytes();

} // namespace tess

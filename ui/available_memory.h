#pragma once
// How much memory the program may still take, in bytes, as the system sees it now.
#include <cstdint>

namespace tess {

std::uint64_t AvailableMemoryBytes();

} // namespace tess

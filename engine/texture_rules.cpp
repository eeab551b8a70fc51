#include "engine/texture_rules.h"

#include <algorithm>

namespace tess {

std::int32_t CorrectStrength(std::int32_t typed) { return std::clamp(typed, kSmallestStrength, kLargestStrength); }

std::int32_t CorrectOutputSide(std::int32_t typed) { return std::max(typed, kSmallestOutputSide); }

} // namespace tess

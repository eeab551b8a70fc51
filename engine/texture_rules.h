#pragma once
// The limits on a texture's settings that the window's fields and the command line both
// hold to, so that the same settings make the same texture in either.
//
// A strength is 1..100 percent: 0 would blend nothing and leave the seam. The window
// turns a typed 0 into 1 and anything above 100 into 100 (CorrectStrength); the command
// line refuses a value outside the range. A resized output is at least 6 pixels a side:
// the window raises a smaller typed size to 6 (CorrectOutputSide); the command line
// refuses it. Whether the run fits in memory is a check of the run itself
// (PlanTextureRun in imageio/run/texture_pictures.h).
#include <cstdint>

namespace tess {

constexpr std::int32_t kSmallestStrength = 1;
constexpr std::int32_t kLargestStrength = 100;
constexpr std::int32_t kSmallestOutputSide = 6;

std::int32_t CorrectStrength(std::int32_t typed);
std::int32_t CorrectOutputSide(std::int32_t typed);

} // namespace tess

#pragma once
// How an EMF's frame maps to pixels. The frame is kept in hundredths of a millimetre
// with inclusive edges; the program takes a pixel to be 1/96 inch, the usual screen
// resolution, both when it draws an EMF and when it writes one, so an EMF it wrote
// opens at its own size in other programs too.
#include <cmath>
#include <cstdint>

namespace tess {

constexpr double kEmfDotsPerInch = 96.0;
constexpr double kHundredthsMmPerPixel = 2540.0 / kEmfDotsPerInch;

// The inclusive far edge of a frame that starts at 0 and spans `pixels`.
inline std::int32_t FrameEdge(std::int64_t pixels)
{
    return std::int32_t(std::rint(double(pixels) * kHundredthsMmPerPixel)) - 1;
}

// The pixels a frame spans from `low` to `high`, both inclusive.
inline std::int64_t FramePixels(std::int32_t low, std::int32_t high)
{
    return std::llrint((double(high) - double(low) + 1.0) / kHundredthsMmPerPixel);
}

} // namespace tess

#pragma once
// Pixels of a normal map as the vectors they stand for (map_roles.h): the red, green
// and blue lanes are X, Y and Z, n = 2 c / max - 1, and a pixel written back is the
// vector made unit length again, c = (n + 1) / 2 * max rounded half to even. A vector
// of no length (two opposite ones mixed half and half) becomes (0, 0, 1), straight
// out of the surface. Alpha, where the layout has it, is a plain lane. The layout must
// have three colour lanes (CheckNormalLayout).
#include "engine/engine_error.h"
#include "engine/pixel_samples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tess {

// The lane a mirror negates: X (red) across a left-right mirror, Y (green) across a top-bottom one.
enum class MirrorAxis { X, Y };

inline void CheckNormalLayout(PixelLayout layout)
{
    if (FactsOf(layout).colours() != 3)
        throw EngineError::invalidArgument("A normal map needs red, green and blue lanes");
}

// Samples are scaled by 2 / max and back by max / 2, each a multiplication.
template <class S>
std::array<double, 3> ReadNormal(const std::uint8_t* pixel)
{
    constexpr double kScale = 2.0 / double(S::kMax);
    std::array<double, 3> n{};
    for (int i = 0; i < 3; ++i)
        n[std::size_t(i)] = double(S::get(pixel, S::kColourLanes[i])) * kScale - 1.0;
    return n;
}

template <class S>
void WriteNormal(std::uint8_t* pixel, std::array<double, 3> n)
{
    constexpr double kHalfMax = 0.5 * double(S::kMax);
    const double squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (squared == 0)
        n = {0.0, 0.0, 1.0};
    const double unit = squared == 0 ? 1.0 : 1.0 / std::sqrt(squared);
    for (int i = 0; i < 3; ++i)
        S::put(pixel, S::kColourLanes[i],
               std::clamp<long>(std::lrint((n[std::size_t(i)] * unit + 1.0) * kHalfMax), 0, S::kMax));
}

// The partner taken whole across a mirror: its negated lane is max - c, exactly -n; the
// X sample stays.
template <class S>
void TakeMirroredNormal(std::uint8_t* own, const std::uint8_t* partner, MirrorAxis axis)
{
    const int negated = S::kColourLanes[axis == MirrorAxis::X ? 0 : 1];
    for (int i = 0; i < 3; ++i) {
        const int lane = S::kColourLanes[i];
        const long c = S::get(partner, lane);
        S::put(own, lane, lane == negated ? S::kMax - c : c);
    }
    if constexpr (S::kAlpha)
        S::put(own, S::facts.alpha, S::get(partner, S::facts.alpha));
}

// ownWeight of the pixel and partnerWeight of its partner across the mirror, as vectors,
// renormalised; alpha mixed plainly and rounded half to even.
template <class S>
void MixMirroredNormal(std::uint8_t* own, const std::uint8_t* partner, MirrorAxis axis, double ownWeight,
                       double partnerWeight)
{
    std::array<double, 3> o = ReadNormal<S>(own), p = ReadNormal<S>(partner);
    p[axis == MirrorAxis::X ? 0 : 1] *= -1;
    for (std::size_t i = 0; i < 3; ++i)
        o[i] = ownWeight * o[i] + partnerWeight * p[i];
    WriteNormal<S>(own, o);
    if constexpr (S::kAlpha)
        S::put(own, S::facts.alpha,
               std::lrint(ownWeight * S::get(own, S::facts.alpha) + partnerWeight * S::get(partner, S::facts.alpha)));
}

} // namespace tess

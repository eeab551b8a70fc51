#pragma once
// EvenLight: takes the slow change of light out of a picture, in place, before a method
// makes its edges meet, so that a photo's own gradient or vignette is not repeated in
// every tile of a tiling.
//
// Per colour lane c the low-pass l is c blurred by a Gaussian that wraps around the
// picture (WrappedBlur, wrapped_blur.h), with sigma radiusPercent / 100 of the picture's
// shorter side, and the result is
//   c' = clamp(rint(c * mean / max(l, one level))),
// with mean the lane's mean over the picture and one level max / 255 of the sample's
// full value (so that black stays black rather than being divided by nothing). The
// fine detail keeps its contrast to its surroundings; the surroundings all come to the
// mean. Because the low-pass wraps, a picture that tiled still tiles. In double
// precision; each sample rounded half to even and clamped to the layout's range.
//
// Layouts: the colour lanes (blue, green, red, or the one grey lane) at the view's
// sample size; the X sample is neither read nor written. Alpha is left as it is, and
// weighs the colours: with w = a / max, l = blur(c w) / blur(w) and mean = sum(c w) /
// sum(w), so that colours no one sees do not darken or lighten their neighbours; a
// pixel with alpha 0 keeps its colour, and a picture with alpha 0 everywhere is left
// alone. A picture whose alpha is max everywhere gives the colours of the same picture
// without alpha.
//
// Threads: `threads` is the most threads the call may use, the calling one included
// (0: every usable core, ThreadsFor); the bytes are the same for any number.
//
// Errors: a radius outside kLightRadiusRule's range (texture_rules.h) is EngineError
// InvalidArgument; memory not found for the planes (8 bytes a pixel, 16 with alpha) is
// "Out of memory". Both are thrown before the picture is changed. A view without
// pixels is left alone.
#include "engine/picture_view.h"

#include <cstdint>

namespace tess {

void EvenLight(PictureView picture, std::int32_t radiusPercent, int threads = 0);

// CloseMeanSteps: the step of each colour lane's mean across the wrap, closed over a
// band along each edge as wide as even light's low-pass (its sigma, rounded half to
// even, at least 1 and at most half the side), in place. For the top-bottom axis, with
// J the mean of the last row less that of the first (weighted by alpha as in
// EvenLight), row y gains J / 2 (w - y) / w within w rows of the top and loses
// J / 2 (w - (H - 1 - y)) / w within w of the bottom; the same across the columns,
// both from the picture as it comes (opaque, the two close exactly, up to the rounding;
// with alpha each axis's ramp weighs a little in the other's means, so they close to a
// small share). Each sample rounded half to even and clamped; alpha,
// X and pixels of alpha 0 are left alone, as are pixels outside both bands. Smooth does
// this after it, when the light is even: the mean step it then leaves at the wrap (it
// does not spread it over the tile as a slope) is spread over the low-pass's reach only,
// which is where even light leaves it.
void CloseMeanSteps(PictureView picture, std::int32_t radiusPercent);

// What EvenLight adds to a run's peak, in bytes a pixel of the layout.
std::uint64_t EvenLightScratchBytes(const LayoutFacts& facts);

} // namespace tess

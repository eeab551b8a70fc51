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

// What EvenLight adds to a run's peak, in bytes a pixel of the layout.
std::uint64_t EvenLightScratchBytes(const LayoutFacts& facts);

} // namespace tess

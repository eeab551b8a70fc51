#pragma once
// MeasurePeriod: the period of a regular pattern (bricks, tiles, a woven or printed
// fabric) along each axis of a picture, so that a region can be made a whole number of
// periods and the courses and grid lines go on across the wrap.
//
// Per axis, from the luminance (0.299 R + 0.587 G + 0.114 B on the 0..255 scale, over
// black with alpha) less its low-pass (WrappedBlur, sigma a sixth of the shorter side:
// the light's slow change would otherwise favour short shifts), the autocorrelation of
// the lines along that axis, each less its own mean (a mortar row is the same all along
// its line and says nothing of the bricks' length), summed over the lines (every s-th
// line, s = max(1, lines / 512), computed by FFTW with zero padding so that nothing
// wraps):
//   R(d) = sum over lines and positions t of f(t) f(t + d),  r(d) = R(d) / R(0).
// Candidates are the local maxima of r for shifts from 4 pixels to half the side, each
// with its prominence: how far r rises there above its lowest value on d/2..d. The
// period is the candidate of the largest prominence, or the smallest candidate within
// a pixel of a whole fraction of it (1/2, 1/3, ...) whose prominence is at least 0.9 of
// that: the pattern's own step, not a multiple of it, unless the step alone does not
// repeat it (bricks laid in half-bond repeat only every second course). It is refined
// from the peak near the largest multiple of it up to half the side, the peak's
// position found by a parabola through the three values about it, and divided by that
// multiple. The strength is the prominence (0..1). No period (0) when no candidate's
// prominence reaches 0.1, or the side is shorter than 8 pixels. A picture larger than
// 2048 pixels a side is measured in its middle 2048 (periods up to 1024 pixels), which
// bounds the memory (16 bytes a pixel measured) and the time whatever the region.
//
// SnapToPeriod: the side of a whole number of periods nearest `side` (n = side / period
// rounded half to even, at least 1; the side n * period so rounded) that is at most
// `room` and at least `smallest`, with one period fewer or more where needed; `side`
// itself when there is no period or no such number.
//
// FitRegion: the region of `input` under `selection` (as PlanCapture rounds it; one
// that does not lie on the input is its EngineError) with its width and height snapped
// to whole periods of the pattern measured in it, its left and top kept, each side at
// most what the input has from there and at least the smallest output side; an axis
// without a period keeps its side. The period found comes with it.
//
// Threads: `threads` as in the texture run (0: every usable core); the result is the
// same for any number. Errors: memory not found is EngineError "Out of memory". A view
// without pixels has no period.
#include "engine/capture_selection.h"
#include "engine/picture_view.h"

namespace tess {

struct AxisPeriod {
    double period = 0;   // pixels; 0: none found
    double strength = 0; // 0..1, the correlation at the period
    bool found() const { return period > 0; }
};

struct PatternPeriod {
    AxisPeriod across; // along x: the pattern's width
    AxisPeriod down;   // along y: its height
};

PatternPeriod MeasurePeriod(ConstPictureView picture, int threads = 0);

int SnapToPeriod(int side, const AxisPeriod& period, int room, int smallest);

struct RegionFit {
    SelectionRect region;
    PatternPeriod period;
};

RegionFit FitRegion(ConstPictureView input, const SelectionRect& selection, int threads = 0);

} // namespace tess

#pragma once
// MeasureSeams: how visible the wrap of a picture is when it is tiled, per axis.
//
// Input: a view of the picture. Luminance is L = 0.299 R + 0.587 G + 0.114 B, kept as
// the whole number 299 R + 587 G + 114 B so that every sum is exact (64-bit). For the
// top-bottom axis the wrap step is the mean over the columns of |L(H-1, x) - L(0, x)|,
// the inner step the mean over all pairs of neighbouring rows of |L(y+1, x) - L(y, x)|;
// left-right the same with columns. The ratio wrap / inner is 1.0 when the wrap is as
// invisible as any row (column) boundary inside. Without inner steps (one row, or rows
// all alike) there is no wrap step either, and the ratio is 1.0.
// The X sample is not read. A view without pixels measures 1.0 on both axes. Memory
// not found for the rows' luminances is EngineError "Out of memory".
//
// Layouts: steps are given on the 0..255 scale whatever the sample size (16-bit sums
// are divided by 257 with the 1000, float ones, full at 1, multiplied by 255; float
// sums are doubles, exact to their rounding). Grey's luminance is the grey level. With alpha,
// the luminance is that of the colour premultiplied by alpha, as the picture shows over
// black: 1000 L * a / max rounded to nearest, so a wrap from visible to invisible
// counts as a step to black, and colours under alpha 0 count nothing.
#include "engine/picture_view.h"

namespace tess {

struct AxisSeam {
    double wrapStep = 0;  // mean absolute luminance step across the wrap edge, 0..255
    double innerStep = 0; // mean absolute luminance step between neighbours inside
    double ratio() const;
};

struct SeamMeasure {
    AxisSeam topBottom;
    AxisSeam leftRight;
};

SeamMeasure MeasureSeams(ConstPictureView picture);

} // namespace tess

#pragma once
// MeasureSeams: how visible the wrap of a picture is when it is tiled, per axis, and how
// much its light varies on a large scale, which a tiling repeats as a grid.
//
// Input: a view of the picture. Luminance is L = 0.299 R + 0.587 G + 0.114 B, kept as
// the whole number 299 R + 587 G + 114 B so that every sum is exact (64-bit). For the
// top-bottom axis the wrap step is the mean over the columns of |L(H-1, x) - L(0, x)|,
// the inner step the mean over all pairs of neighbouring rows of |L(y+1, x) - L(y, x)|;
// left-right the same with columns. The ratio wrap / inner is 1.0 when the wrap is as
// invisible as any row (column) boundary inside. Without inner steps (one row, or rows
// all alike) there is no wrap step either, and the ratio is 1.0.
//
// The mirror figure of an axis says how strongly the rows (columns) on either side of
// the wrap repeat each other mirrored, as a mirror blend leaves them. For each of the
// three places a mirror can stand - on the wrap line, on row 0, on row H-1 - the K
// pairs of rows that mirror would make equal (K = min(6, H / 4)), (H-1-j, j),
// (H-1-j, j+1) or (H-2-j, j) for j < K, are compared with pairs of rows as far apart
// inside the picture: figure = 1 - (sum over j of the pairs' mean |L - L'|) / (sum
// over j of the mean |L - L'| of inner rows at the same distance), clamped to 0..1; the
// axis takes the largest of the three. 0: the rows across the wrap are as unlike as
// any rows so far apart; 1: an exact mirror. The inner pairs of either axis are taken
// on every s-th row, s = max(1, H / 256), so the figure costs little beside the steps.
//
// The reading of an axis is what the program shows: the ratio, except that a doubled
// row (a wrap step at most 0.1 of the inner step, the same row seen twice) or a mirror
// (a figure of at least 0.5) reads as a seam that shows, 1.0 + the figure at the least,
// never as better than invisible.
//
// The blurred spread of a picture is the standard deviation of its luminance blurred
// by a Gaussian that wraps around (sigma an eighth of the shorter side), in levels:
// the light's large-scale change, which shows as a grid when the picture is laid
// 3 x 3. It is taken on the picture reduced by block means to about 256 pixels on its
// shorter side (blocks of max(1, shorter side / 256) pixels a side, the last ones in a
// row or column cut short), which the blur's width makes no matter. Repetition divides
// a texture's by that of the region it was made from: below 1.0 the tiling is more
// even than the region would be, above it less.
//
// The X sample is not read. A view without pixels measures 1.0 on both axes, no mirror
// and no spread. Memory not found for the rows' luminances is EngineError "Out of
// memory".
//
// Layouts: steps are given on the 0..255 scale whatever the sample size (16-bit sums
// are divided by 257 with the 1000; float ones, full at 1, are counted on the 16-bit
// scale, rounded half to even, up to 64 times white). Grey's luminance is the grey level. With alpha,
// the luminance is that of the colour premultiplied by alpha, as the picture shows over
// black: 1000 L * a / max rounded to nearest, so a wrap from visible to invisible
// counts as a step to black, and colours under alpha 0 count nothing.
#include "engine/picture_view.h"

namespace tess {

struct AxisSeam {
    double wrapStep = 0;  // mean absolute luminance step across the wrap edge, 0..255
    double innerStep = 0; // mean absolute luminance step between neighbours inside
    double mirror = 0;    // 0..1: how strongly the two sides of the wrap mirror each other
    double ratio() const;
    bool doubled() const;  // the wrap step is nearly nothing: a row (column) seen twice
    bool mirrored() const; // the mirror figure is high enough to be seen
    double reading() const;
};

struct SeamMeasure {
    AxisSeam topBottom;
    AxisSeam leftRight;
    double blurredSpread = 0; // levels, 0..255
};

SeamMeasure MeasureSeams(ConstPictureView picture);

// The texture's blurred spread over the region's; 1.0 where the region has none (less
// than a millionth of a level, the transforms' rounding).
double Repetition(const SeamMeasure& region, const SeamMeasure& texture);

} // namespace tess

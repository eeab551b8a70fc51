#pragma once
// CaptureSelection: the region of the input picture under the selection, copied into
// the work picture, resampled to the output size when asked.
//
// PlanCapture takes the input's size, the selection (pixels, real numbers), the resize
// flag and the output size, and says which region is copied and how large the work
// picture is. Left, top, width and height are rounded half to even. With the resize
// flag and an output width and height of at least 1 the work picture is exactly that
// size; otherwise (no resize, or an output size that could not be read, which reads
// as 0) it is the region's size. Errors (EngineError): a region without pixels, a
// region reaching outside the input, and a work picture of more than
// kMaxTransferPixels.
//
// CaptureSelection copies the planned region one to one into a work picture of the
// planned size, or resamples it to that size with the Catmull-Rom cubic: the usual
// "bicubic" of photo editors, sharp, exact where an axis keeps its size, and widened
// when shrinking so that every input pixel counts. The caller owns both pictures and
// allocates the work picture from the plan; a view that does not match the plan, or
// whose rows overlap, or a work picture of another pixel layout than the input's, is
// refused before anything is read.
//
// Layouts: the work picture has the input's layout. A copy is byte for byte, X samples
// included. The resampler works at the layout's sample size (8 or 16 bits, results
// rounded to nearest and clamped; float samples as computed, unclamped); without alpha every sample, X included, is
// resampled alike (X stays the full value of an opaque picture); with alpha, alpha is
// resampled as a channel and the colours are weighted by it (premultiplied, then
// divided back), so an invisible pixel lends no colour to its visible neighbours. To be
// resampled, 16-bit rows must start on even addresses and float rows on addresses of 4
// (as any allocator gives them); others are refused before anything is read.
#include "engine/picture_view.h"

#include <cstdint>

namespace tess {

struct SelectionRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct CapturePlan {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int workWidth = 0;
    int workHeight = 0;
    bool resample() const { return workWidth != width || workHeight != height; }
};

CapturePlan PlanCapture(int inputWidth, int inputHeight, const SelectionRect& selection, bool resize,
                        std::int32_t outputWidth, std::int32_t outputHeight);

void CaptureSelection(ConstPictureView input, const CapturePlan& plan, PictureView work);

// Rows `first` to `first + count - 1` of the work picture alone, byte for byte as
// CaptureSelection writes them, so that a long capture can be done a slice at a time;
// the rows must lie inside the plan's work picture. Resampled rows read the input rows
// their filter reaches (a few beyond the slice's share), and each call has the
// resampler's scratch for its rows.
void CaptureRows(ConstPictureView input, const CapturePlan& plan, PictureView work, int first, int count);

// CaptureSelection's refusal alone, for callers that must know before they write anything.
void CheckCaptureArguments(ConstPictureView input, const CapturePlan& plan, PictureView work);

} // namespace tess

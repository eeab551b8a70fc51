#pragma once
// TIFF and BigTIFF, read with libtiff directly: the first page of the file, any
// compression libtiff has, strips or tiles, interleaved or planar samples.
//
// Pictures of 8 bits or fewer a sample, in any colour model libtiff converts (palette,
// grey, RGB, YCbCr, CMYK, CIE L*a*b*), and LogLuv pictures, go through libtiff's RGBA
// reader (which premultiplies any alpha). Grey and RGB pictures of 9 to 32-bit integer
// or 16, 32 and 64-bit floating-point samples are read sample by sample and widened to
// 16 bits: integers scaled to the full range, rounded (16-bit samples stay as they
// are), floats clamped to 0..1; they stay 16-bit (grey as Grayscale16). 8-bit grey or
// RGB with unassociated alpha is read sample by sample too, so its colours stay exact.
// The orientation tag is applied, an alpha sample (associated or unassociated) kept
// straight, an embedded ICC profile converted to sRGB (viewer_colours.h).
//
// Input: the whole file. Output: a held picture (picture_result.h) or a reason.
// libtiff's warnings and errors are caught per call, so nothing is printed and nothing
// outlives the call. The thread's stop check (loop_pool.h) is asked between strips,
// tiles and rows; told to stop, the decode ends with DecodeStopped.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodeTiff(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess

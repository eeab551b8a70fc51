#pragma once
// PNG files, read by Qt's reader, except the one variant it misreads: 16-bit RGB with a
// transparent colour (a tRNS chunk), whose samples Qt's reader takes four to a pixel
// instead of three. GraphicsMagick reads that one right, and the file's gamma is applied
// to it here as Qt applies it to the others. Every depth and every kind of transparency
// (alpha samples, a transparent colour or palette entries) is kept (viewer_colours.h).
// A gAMA of 1/2.2, alone or with sRGB's chromaticities, means sRGB, as image editors
// read it (the rule is beside the code).
//
// Input: the whole file; the caller has checked the signature. Output: a held picture
// (picture_result.h), or a reason.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodePng(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess

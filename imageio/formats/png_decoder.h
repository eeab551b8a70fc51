#pragma once
// PNG files, read by Qt's reader, except the one variant it misreads: 16-bit RGB with a
// transparent colour (a tRNS chunk), whose samples Qt's reader takes four to a pixel
// instead of three. GraphicsMagick reads that one right; it does not apply the file's
// gamma as Qt does, which only a 16-bit RGB file with both chunks loses.
//
// Input: the whole file; the caller has checked the signature. Output: RGB32 as viewers
// show it (viewer_colours.h), or a reason.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodePng(const QByteArray& bytes);

} // namespace tess

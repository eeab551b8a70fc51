#pragma once
// BMP files and packed DIBs (a BMP without its 14-byte file header, as the clipboard
// and some .dib files hold them).
//
// DecodeBmp: every info header size (12, 16, 40, 52, 56, 64, 108, 124), bottom-up and
// top-down rows, 1 to 32 bits, bit-fields with exact widening (a 5-bit v becomes
// v << 3 | v >> 2), run-length compression. The header is rewritten to a size
// stb_image knows, which decodes the pixels; run-length files go to Qt's reader. Alpha
// is composited over white (viewer_colours.h). Input: the whole file; the caller has
// checked the signature and completeness. Output: RGB32, or a reason.
//
// DecodePackedDib: puts the file header the DIB lacks in front of it and decodes that;
// refuses a DIB whose data stops short.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tess {

PictureResult DecodeBmp(const QByteArray& bytes);

// Whether the bytes start like an info header: a known size, one plane, a known depth.
bool IsPackedDib(QByteArrayView bytes);
PictureResult DecodePackedDib(const QByteArray& bytes);

} // namespace tess

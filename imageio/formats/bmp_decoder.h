#pragma once
// BMP files and packed DIBs (a BMP without its 14-byte file header, as the clipboard
// and some .dib files hold them).
//
// DecodeBmp: every info header size (12, 16, 40, 52, 56, 64, 108, 124), bottom-up and
// top-down rows, 1 to 32 bits, bit-fields (masks wider than 8 bits keep their top 8)
// with exact widening (a 5-bit v becomes v << 3 | v >> 2), palettes shorter than the
// depth allows (the missing entries are black) or set apart from the pixels. stb_image
// decodes the pixels; a file it would misread is rewritten first to a form it reads.
// Run-length files go to GraphicsMagick, which leaves skipped pixels at palette entry
// 0; a JPEG or PNG inside a BMP to the program's JPEG or PNG reader. The fourth byte of
// a plain 32-bit pixel is not alpha; alpha from bit-fields is kept (viewer_colours.h).
// Refused: 2-bit pixels (a Windows CE variant no maintained decoder reads), OS/2 Huffman
// and 24-bit run-length coding, unknown compressions. Input: the whole file; the caller
// has checked the signature and completeness. Output: RGB32, or ARGB32 with alpha, or a
// reason.
//
// DecodePackedDib: puts the file header the DIB lacks in front of it and decodes that;
// refuses a DIB whose data stops short.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tess {

PictureResult DecodeBmp(const QByteArray& bytes, Colours colours = Colours::Shown);

// Whether the bytes start like an info header: a known size, one plane, a known depth.
bool IsPackedDib(QByteArrayView bytes);
PictureResult DecodePackedDib(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess

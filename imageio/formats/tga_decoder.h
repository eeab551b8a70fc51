#pragma once
// TGA files, every variant: true colour of 15 to 32 bits, grey with or without alpha,
// colour-mapped with 15 to 32-bit entries, run-length or not, each of the four origins,
// with or without the 2.0 footer. stb_image decodes the pixels and the top or bottom
// origin; the right-hand origins are mirrored here, from the header's descriptor.
//
// Alpha counts only where the file says it does: alpha bits in the descriptor, and
// when the 2.0 extension area is present, an attributes type of useful (3) or
// premultiplied (4) alpha; premultiplied colours are made straight, and the alpha is
// kept (viewer_colours.h). A file whose alpha is 0 at every pixel is opaque: many
// writers declare alpha bits and leave them 0, and such a picture would show nothing.
// A run-length file whose packets end before its last pixel is refused.
// Input: the whole file, recognised as TGA (picture_formats.h). Output: RGB32 or ARGB32, or a reason.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodeTga(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess

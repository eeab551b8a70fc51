#pragma once
// JPEG XL files written with libjxl, losslessly: the samples as they are, 8 or 16 bits,
// grey or colour, with alpha where the picture has it.
//
// WriteJxl. Input: a picture in one of the held formats of 8 or 16 bits (what the
// format keeps, eight_bit_copy.h: a float picture comes at 16 bits). Output on the
// device: a bare JPEG XL code stream, sRGB (grey for Grayscale16), every sample exactly
// the picture's; straight alpha, as the format keeps it. One thread: the bytes do not
// depend on the machine. Done, or the reason.
#include "imageio/result.h"

#include <QIODevice>
#include <QImage>

namespace tess {

// The longest side a JPEG XL code stream's size fields hold.
constexpr int kJxlSide = 1 << 30;

Done WriteJxl(const QImage& picture, QIODevice& device);

} // namespace tess

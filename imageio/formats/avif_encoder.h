#pragma once
// AVIF files written with libavif (its AV1 encoder libaom), losslessly: the colours as
// RGB itself (4:4:4, the identity matrix), 8 bits, with alpha where the picture has it.
//
// WriteAvif. Input: RGB32 or ARGB32 (what the format keeps, eight_bit_copy.h). Output on
// the device: an AVIF still picture, sRGB, every sample exactly the picture's, the
// colours under transparent pixels included (alpha is straight and coded apart). One
// thread: the bytes do not depend on the machine. Done, or the reason.
#include "imageio/result.h"

#include <QIODevice>
#include <QImage>

namespace tess {

// The longest side an AV1 frame holds.
constexpr int kAvifSide = 65536;

Done WriteAvif(const QImage& picture, QIODevice& device);

} // namespace tess

#pragma once
// OpenEXR files, read and written with the OpenEXR library, their floating-point samples
// kept.
//
// DecodeExr. Input: a whole file's bytes (scan lines or tiles; of a file of several
// parts, the first). Its channels R, G, B and A are read, or Y (luminance) as grey, or a
// file's one channel of any name as grey (a height or depth map); missing colour
// channels are 0, a missing alpha 1. Output: Format_RGBX32FPx4, or Format_RGBA32FPx4
// when some pixel is not wholly opaque, straight alpha (the file's colours are
// premultiplied, as OpenEXR keeps them, and are divided here by alpha wherever it is
// not 0), samples as the file has them, light beyond 1 kept; alpha is held to 0..1,
// and a sample that is not a number is 0 and an infinite one the largest float of its
// sign, so no method meets them. The picture notes under kExrSampleText whether its
// samples were all "half" or not ("float"), so that its texture is saved alike.
// Errors: a header that cannot be read, a size SizeRefusal refuses (checked before
// any pixel is decoded), subsampled or deep channels, and the library's own reasons.
//
// WriteExr. Input: a picture in any held format; an integer one is taken to floats by
// v / max. Writes one part of scan lines, ZIP-compressed (lossless), the channels R, G, B
// and, when the picture has alpha, A premultiplied; as half when the picture's note says
// "half" (each float rounded to the nearest half), else as float. Floats come back from
// DecodeExr bit for bit (opaque pictures; with alpha the multiplication and division by
// alpha round once each).
//
// ExrDeclaredSize: the data window's width and height from the header's fields, for the
// decode budget; none when the header holds no data window.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <optional>
#include <utility>

namespace tess {

inline constexpr char kExrSampleText[] = "OpenEXR samples";

bool IsExr(QByteArrayView bytes);
PictureResult DecodeExr(const QByteArray& bytes, Colours = Colours::Shown); // samples as stored either way
Done WriteExr(const QImage& picture, QIODevice& device);
std::optional<std::pair<qint64, qint64>> ExrDeclaredSize(QByteArrayView bytes);

} // namespace tess

#pragma once
// WebP files, read and written with libwebp.
//
// DecodeWebp. Input: a whole file's bytes, lossy or lossless, with or without alpha; an
// animation is refused (only still pictures are textures). The size in its header is
// held to SizeRefusal before any pixel is decoded. Its ICC profile, when it carries one,
// is the picture's colour space. Output: a held format (viewer_colours.h), 8 bits a
// sample. Errors: libwebp's status, in words.
//
// WriteWebp. Input: RGB32 or ARGB32 (what the format keeps, eight_bit_copy.h). Writes a
// lossless WebP whose pixels are exactly the picture's, the colours under wholly
// transparent pixels included, so that DecodeWebp gives the same bytes back. One thread:
// the bytes do not depend on the machine.
//
// WebpDeclaredSize: the size its header declares, for the decode budget.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <optional>
#include <utility>

namespace tess {

// The longest side a WebP file holds (its 14-bit fields).
constexpr int kWebpSide = 16383;

bool IsWebp(QByteArrayView bytes);
PictureResult DecodeWebp(const QByteArray& bytes, Colours colours = Colours::Shown);
Done WriteWebp(const QImage& picture, QIODevice& device);
std::optional<std::pair<qint64, qint64>> WebpDeclaredSize(QByteArrayView bytes);

} // namespace tess

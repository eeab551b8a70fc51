#pragma once
// The run-length compressed TGA writer (image type 10, rows bottom-up), from
// stb_image_write; GraphicsMagick's TGA writer only writes uncompressed files.
//
// Input: a picture in Format_RGB32, written as 24-bit true colour, or Format_ARGB32
// (straight alpha), written as 32-bit blue, green, red, alpha with 8 alpha bits in the
// image descriptor. Writes the whole file onto an open device: done, or the reason
// encoding or writing failed. The caller checks that both sides fit TGA's 16-bit fields, and opens,
// commits or discards the device. stb's RLE switch, a process-wide variable, is turned
// on once, on first use, and never changed again, so writers on several threads agree.
#include "imageio/result.h"

#include <QIODevice>
#include <QImage>
#include <QString>

namespace tess {

Done WriteRleTga(const QImage& picture, QIODevice& device);

} // namespace tess

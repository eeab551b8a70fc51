#pragma once
// The run-length compressed TGA encoder (image type 10, 24-bit true colour, rows
// bottom-up), from stb_image_write. GraphicsMagick's TGA writer only writes
// uncompressed files, so compressed TGA comes from here.
//
// Returns the whole file in memory, or an empty array and a reason. The caller checks
// that both sides fit TGA's 16-bit fields and writes the bytes out. stb's RLE switch,
// a process-wide variable, is turned on once, on first use, and never changed again,
// so writers on several threads agree.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tess {

QByteArray EncodeRleTga(const QImage& picture, QString& error);

} // namespace tess

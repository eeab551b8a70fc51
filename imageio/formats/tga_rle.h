#pragma once
// The run-length compressed TGA writer (image type 10, 24-bit true colour, rows
// bottom-up), from stb_image_write; GraphicsMagick's TGA writer only writes uncompressed
// files.
//
// Writes the whole file onto an open device; false with a reason when encoding or
// writing fails. The caller checks that both sides fit TGA's 16-bit fields, and opens,
// commits or discards the device. stb's RLE switch, a process-wide variable, is turned
// on once, on first use, and never changed again, so writers on several threads agree.
#include <QIODevice>
#include <QImage>
#include <QString>

namespace tess {

bool WriteRleTga(const QImage& picture, QIODevice& device, QString& error);

} // namespace tess

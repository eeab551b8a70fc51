#pragma once
// Qt's image readers and writers, for the formats Qt handles well.
//
// QtCanRead: whether Qt's reader for `format` takes these bytes; some readers handle
// only some variants (Qt's TGA reader wants TGA 2.0 files of uncompressed true colour).
// DecodeWithQt: decodes with exactly the reader named, never one guessed from the
// content; the declared size is checked against SizeRefusal before any pixel is decoded.
// The picture comes out upright (EXIF or TIFF orientation applied, unless `turn` is
// Orientation::AsStored, for a caller that reads the orientation itself) and in a held
// format (viewer_colours.h). DecodeWithQtAsStored stops before that last step: the picture in
// the reader's own format, with the colour space the reader found, for a caller that
// knows better what the file's colours mean.
// The first decode raises Qt's process-wide allocation limit for decoded pictures to
// what the largest accepted picture needs; it is not touched again.
// WriteWithQt: encodes the picture with Qt's writer `format` ("jpeg", "png", "bmp",
// "tiff") onto an open device, at the picture's depth where the format holds it (Qt's
// TIFF writer: 8 or 16 bits a sample, RGB or grey, alpha unassociated); `quality` is
// the JPEG quality 0..100, -1 the writer's default. Done, or the reason the writer
// failed. Opening, committing or discarding the device is the caller's job.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QIODevice>

namespace tess {

enum class Orientation { Applied, AsStored };

bool QtCanRead(const QByteArray& bytes, const char* format);
PictureResult DecodeWithQt(const QByteArray& bytes, const char* format, Orientation turn = Orientation::Applied,
                           Colours colours = Colours::Shown);
PictureResult DecodeWithQtAsStored(const QByteArray& bytes, const char* format,
                                   Orientation turn = Orientation::Applied);

Done WriteWithQt(const QImage& picture, QIODevice& device, const char* format, int quality);

} // namespace tess

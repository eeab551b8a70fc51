#pragma once
// The EMF writer.
//
// Writes a header, one EMR_STRETCHDIBITS that places the whole picture 1:1 as a 24-bit
// bottom-up uncompressed DIB, and EMR_EOF. The bounds are the picture in pixels and the
// frame the same size at 96 dpi (emf_units.h), on a reference screen of 1920 x 1440
// pixels and 508 x 381 mm (exactly 96 dpi), so other programs show it at its own size
// and DecodeEmf gives back every pixel. Writes onto an open device: done, or the reason
// when the picture is too large for one EMF record or the device refuses a write.
// Opening, committing or discarding the device is the caller's job.
#include "imageio/result.h"

#include <QIODevice>
#include <QImage>
#include <QString>

namespace tess {

Done WriteEmf(const QImage& picture, QIODevice& device);

} // namespace tess

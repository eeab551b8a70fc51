#pragma once
// What every way of making a picture hands back, and the one size rule every decoder
// applies before decoding.
//
// A PictureResult (result.h) holds either a picture in one of the held formats or the
// reason there is none. The held formats keep the depth and the transparency a file brings:
//   Format_RGB32        8-bit colour, opaque (the alpha byte 0xFF); 8-bit grey too
//   Format_ARGB32       8-bit colour with straight (not premultiplied) alpha
//   Format_RGBX64       16-bit colour, opaque
//   Format_RGBA64       16-bit colour (or grey) with straight alpha
//   Format_Grayscale16  16-bit grey, opaque
//   Format_RGBX32FPx4   float colour, opaque (OpenEXR)
//   Format_RGBA32FPx4   float colour with straight alpha (OpenEXR)
// A picture is in an alpha format only when some pixel of it is not wholly opaque.
//
// SizeRefusal says why a declared size must not be decoded: no pixels, or more
// than the pixel transfers can take. It returns an empty text for a size that may be
// decoded.
#include "engine/picture_view.h"
#include "imageio/result.h"

#include <QImage>
#include <QLocale>
#include <QString>

namespace tess {

using PictureResult = Result<QImage>;

// What a decoder does with a file's colour profile, gamma or colour space tag: Shown
// makes the pixels sRGB as viewers show them (viewer_colours.h), for a picture seen as
// colour; Stored keeps every sample as the file stores it, for a map whose numbers are
// data (a normal, height or mask map, engine/map_roles.h). A CMYK picture becomes RGB
// through its profile either way.
enum class Colours { Shown, Stored };

// A metafile is a drawing: a file of a few bytes can declare any size, and drawing it
// costs time and memory by the pixel. Its frame is held to a size a texture source
// reasonably has (8192 x 8192), so a hostile one cannot stall the program for long.
constexpr qint64 kMaxDrawnPixels = qint64(8192) * 8192;

// What a decode hands back when the thread's stop check (loop_pool.h) told it to stop
// between rows: its picture is dropped.
inline Failure DecodeStopped()
{
    return Failure{QStringLiteral("Opening the picture was stopped."), FailureKind::Cancelled};
}

inline QString SizeRefusal(qint64 width, qint64 height, qint64 maxPixels = kMaxTransferPixels)
{
    if (width <= 0 || height <= 0)
        return QStringLiteral("The picture has no pixels.");
    if (width > maxPixels || height > maxPixels / width)
        return QStringLiteral("The picture is too large: %1 x %2 pixels, and at most %3 pixels can be opened.")
            .arg(width)
            .arg(height)
            .arg(QLocale(QLocale::English).toString(maxPixels));
    return {};
}

} // namespace tess

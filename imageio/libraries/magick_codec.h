#pragma once
// GraphicsMagick, for the formats Qt cannot read (PCD, PCX, WMF, JPEG XL, AVIF) and for
// the GIF encoder.
//
// GraphicsMagick is only ever given bytes in memory together with the exact coder to
// use: it never sees a file name, so it cannot be steered to another coder, a script,
// a delegate program or a file of an attacker's choosing. The decoder pings the bytes
// first and refuses a declared size SizeRefusal refuses; GraphicsMagick's own pixel
// limit is set to the same bound. Safe to call from any thread; the library is
// initialised, and its limit set, once, on first use.
//
// Never hand GraphicsMagick a TIFF: its TIFF coder installs libtiff error handlers that
// only work inside its own calls and stay behind, so Qt's TIFF reader, sharing libtiff,
// would abort on the next damaged TIFF.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <utility>

namespace tess {

// `subImage` selects a PCD resolution (0 keeps the coder's default). The picture comes
// out in a held format (viewer_colours.h); DecodeWithMagickAsStored stops before that:
// RGB32 or straight ARGB32 for 8-bit samples, straight RGBA64 for wider ones, with the
// embedded profile's colour space; a drawing (WMF) laid on white paper, RGB32.
PictureResult DecodeWithMagick(const QByteArray& bytes, const char* coder, unsigned subImage,
                               Colours colours = Colours::Shown);
PictureResult DecodeWithMagickAsStored(const QByteArray& bytes, const char* coder, unsigned subImage);

// The size the coder's header reading (a ping: no pixels decoded) finds; none when it
// finds no header in the bytes.
std::optional<std::pair<qint64, qint64>> MagickDeclaredSize(const QByteArray& bytes, const char* coder);

// A GIF of the picture onto an open device, its colours reduced by ReduceColours
// (gif_palette.h): exact when the picture has at most 256. Rows in order (not
// interlaced), no transparent colour. Done, or the reason encoding or writing
// failed. The caller checks that both sides fit GIF's 16-bit fields: the writer would
// silently write a wrong size. Opening, committing or discarding the device is the
// caller's job.
Done WriteGif(const QImage& picture, QIODevice& device);

} // namespace tess

#pragma once
// GraphicsMagick, for the formats Qt cannot read (PCD, PCX, WMF, and the TGA variants
// Qt's reader declines) and for the GIF and uncompressed TGA encoders.
//
// GraphicsMagick is only ever given bytes in memory together with the exact coder to
// use: it never sees a file name, so it cannot be steered to another coder, a script,
// a delegate program or a file of an attacker's choosing. The decoder pings the bytes
// first and refuses a declared size SizeRefusal refuses; GraphicsMagick's own pixel
// limit is set to the same bound. The encoders return the whole file in memory, or an
// empty array and a reason; writing it out is the caller's job. Safe to call from any
// thread; the library is initialised on first use.
//
// Never hand GraphicsMagick a TIFF: its TIFF coder installs libtiff error handlers that
// only work inside its own calls and stay behind, so Qt's TIFF reader, sharing libtiff,
// would abort on the next damaged TIFF.
#include "imageio/decoded_picture.h"

#include <QByteArray>

namespace tess {

// `subImage` selects a PCD resolution (0 keeps the coder's default).
DecodedPicture DecodeWithMagick(const QByteArray& bytes, const char* coder, unsigned subImage);

// GIF: quantised to at most 256 colours (exact when the picture has no more), with
// error-diffusion dithering; `interlaced` writes the rows in four passes. The caller
// checks that both sides fit the 16-bit fields of GIF and TGA: these writers would
// silently write a wrong size.
QByteArray EncodeGif(const QImage& picture, bool interlaced, QString& error);

// TGA: uncompressed 24-bit true colour, rows top-down.
QByteArray EncodeUncompressedTga(const QImage& picture, QString& error);

} // namespace tess

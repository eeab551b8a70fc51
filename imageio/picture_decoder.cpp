/*
 * Passes the bytes through a series of checks, each with its own failure, then lets the matched
 * format's table row choose one decoder.
 */
#include "imageio/picture_decoder.h"

#include "engine/loop_pool.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/picture_formats.h"
#include "imageio/libraries/qt_codec.h"

#include <new>

namespace tess {

PictureResult DecodePicture(const QByteArray& bytes, QStringView suffix, Colours colours)
{
    if (bytes.isEmpty())
        return Failure{QStringLiteral("The file is empty.")};
    // Points into a static table, so nothing here frees it.
    const PictureFormat* format = IdentifyPicture(bytes, suffix);
    if (!format)
        return Failure{QStringLiteral("The file is not a picture in any format this program opens.")};
    // Rows with no completeness check, such as PNG, go straight on to decoding.
    if (format->complete && !format->complete(bytes))
        return Failure{QStringLiteral("The %1 file is incomplete or damaged.").arg(format->name)};
    if (!RunGoesOn())
        return DecodeStopped();
    try {
        // PCX has a coder but no Qt name, so it goes to GraphicsMagick; GIF has only a Qt name, so
        // Qt takes it.
        PictureResult decoded = format->decode ? format->decode(bytes, colours)
                                : format->magickCoder && !(format->qtFormat && QtCanRead(bytes, format->qtFormat))
                                    ? DecodeWithMagick(bytes, format->magickCoder, format->magickSubImage, colours)
                                    : DecodeWithQt(bytes, format->qtFormat, Orientation::Applied, colours);
        // A stop during decoding discards even a finished picture.
        if (!RunGoesOn())
            return DecodeStopped();
        return decoded;
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("There is not enough memory for the %1 picture.").arg(format->name)};
    }
}

} // namespace tess

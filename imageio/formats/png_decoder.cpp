#include "imageio/formats/png_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/libraries/qt_codec.h"

namespace tess {
namespace {

constexpr qsizetype kSignature = 8;

// Walks the chunks before the image data: IHDR says 16-bit RGB (colour type 2) and a
// tRNS chunk follows. A file whose chunks run short is left to Qt's reader to refuse.
bool SixteenBitRgbWithTransparentColour(QByteArrayView b)
{
    if (b.size() < kSignature + 8 + 13 || b.sliced(kSignature + 4, 4) != "IHDR")
        return false;
    if (U8(b, kSignature + 8 + 8) != 16 || U8(b, kSignature + 8 + 9) != 2)
        return false;
    for (qsizetype at = kSignature; at + 8 <= b.size();) {
        const QByteArrayView type = b.sliced(at + 4, 4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT")
            return false;
        at += 12 + qsizetype(BigU32(b, at));
    }
    return false;
}

} // namespace

PictureResult DecodePng(const QByteArray& bytes)
{
    if (SixteenBitRgbWithTransparentColour(bytes))
        return DecodeWithMagick(bytes, "PNG", 0);
    return DecodeWithQt(bytes, "png");
}

} // namespace tess

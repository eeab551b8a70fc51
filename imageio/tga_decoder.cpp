#include "imageio/tga_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/stb_reader.h"
#include "imageio/viewer_colours.h"

#include <cstdint>

namespace tess {
namespace {

enum class TgaAlpha { None, Straight, Premultiplied };

constexpr QByteArrayView kFooterTag("TRUEVISION-XFILE.\0", 18);
constexpr qsizetype kFooterSize = 26;
constexpr qsizetype kExtensionSize = 495;

TgaAlpha AlphaOf(QByteArrayView b)
{
    if ((U8(b, 17) & 0x0F) == 0)
        return TgaAlpha::None;
    if (b.size() < 18 + kFooterSize || !b.endsWith(kFooterTag))
        return TgaAlpha::Straight;
    const qsizetype extension = U32(b, b.size() - kFooterSize);
    if (extension < 18 || extension > b.size() - kFooterSize - kExtensionSize)
        return TgaAlpha::Straight;
    switch (U8(b, extension + kExtensionSize - 1)) {
    case 3:
        return TgaAlpha::Straight;
    case 4:
        return TgaAlpha::Premultiplied;
    default: // none, or undefined data in the alpha channel
        return TgaAlpha::None;
    }
}

} // namespace

PictureResult DecodeTga(const QByteArray& bytes)
{
    QString error;
    QImage picture = ReadWithStb(bytes, "TGA", error);
    if (picture.isNull())
        return PictureFailure(error);
    const bool fromRight = U8(bytes, 17) & 0x10;
    if (fromRight)
        picture.mirror(true, false);
    switch (AlphaOf(bytes)) {
    case TgaAlpha::None: // whatever the fourth byte holds, the picture is opaque
        for (int y = 0; y < picture.height(); ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < picture.width(); ++x)
                row[4 * x + 3] = 0xFF;
        }
        break;
    case TgaAlpha::Straight:
        break;
    case TgaAlpha::Premultiplied:
        picture.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
        break;
    }
    picture = AsViewersShow(std::move(picture));
    if (picture.isNull())
        return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
    return {picture, {}};
}

} // namespace tess

#include "imageio/formats/tga_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/libraries/stb_reader.h"
#include "imageio/viewer_colours.h"

#include <algorithm>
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

// stb_image fills a run-length picture cut short with black; the packets are walked
// first. Each packet's header byte counts 1 to 128 pixels: a run holds one pixel value,
// a raw packet all of them.
bool RunsComplete(QByteArrayView b)
{
    if (!(U8(b, 2) & 8))
        return true; // uncompressed: the header check saw every pixel present
    const std::uint64_t pixelBytes = (U8(b, 16) + 7) / 8;
    const std::uint64_t mapBytes = U8(b, 1) ? std::uint64_t(U16(b, 5)) * ((U8(b, 7) + 7) / 8) : 0;
    std::uint64_t at = 18 + U8(b, 0) + mapBytes;
    std::uint64_t left = std::uint64_t(U16(b, 12)) * U16(b, 14);
    while (left > 0) {
        if (at >= std::uint64_t(b.size()))
            return false;
        const std::uint32_t packet = U8(b, qsizetype(at++));
        const std::uint64_t count = (packet & 0x7F) + 1;
        at += packet & 0x80 ? pixelBytes : count * pixelBytes;
        left -= std::min(left, count);
    }
    return at <= std::uint64_t(b.size());
}

// Whether the fourth byte of every RGBA8888 pixel is 0.
bool EveryAlphaZero(const QImage& rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (row[4 * x + 3] != 0)
                return false;
    }
    return true;
}

void MakeOpaque(QImage& rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* row = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            row[4 * x + 3] = 0xFF;
    }
}

} // namespace

PictureResult DecodeTga(const QByteArray& bytes, Colours colours)
{
    if (QString refusal = SizeRefusal(U16(bytes, 12), U16(bytes, 14)); !refusal.isEmpty())
        return Failure{refusal};
    if (!RunsComplete(bytes))
        return Failure{QStringLiteral("The TGA file is incomplete or damaged.")};
    Result<QImage> read = ReadWithStb(bytes, "TGA");
    if (!read)
        return read.failure(); // a stop during stb_image's read among them
    QImage picture = std::move(read.value);
    const bool fromRight = U8(bytes, 17) & 0x10;
    if (fromRight)
        picture.mirror(true, false);
    // Many writers declare alpha bits in a 32-bit file and leave every one of them 0;
    // such a picture, which would show nothing at all, is taken as opaque. One visible
    // pixel makes the alpha count.
    const TgaAlpha alpha = AlphaOf(bytes);
    if (alpha == TgaAlpha::None || EveryAlphaZero(picture))
        MakeOpaque(picture); // whatever the fourth byte holds, the picture is opaque
    else if (alpha == TgaAlpha::Premultiplied)
        picture.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
    return AsViewersShow(std::move(picture), colours);
}

} // namespace tess

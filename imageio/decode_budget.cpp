#include "imageio/decode_budget.h"

#include "imageio/byte_fields.h"
#include "imageio/emf_units.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_result.h"
#include "imageio/qt_codec.h"

#include <Magick++.h>
#include <QBuffer>
#include <QImageReader>
#include <QLocale>

#include <cstring>
#include <optional>

namespace tess {
namespace {

// The size a header declares and the bytes a pixel takes in the decoder's picture.
struct Declared {
    qint64 width;
    qint64 height;
    qint64 decoderBytesPerPixel;
};

// The program keeps every picture as Format_RGB32.
constexpr qint64 kResultBytesPerPixel = 4;
// GraphicsMagick holds pixels in its own cache, one PixelPacket each (8 bytes at 16 bits
// a sample), whatever the file's depth.
constexpr qint64 kMagickBytesPerPixel = sizeof(MagickLib::PixelPacket);
// A metafile is drawn into an ARGB32 picture.
constexpr qint64 kDrawnBytesPerPixel = 4;
// Qt's reader may not tell its picture's format before decoding; assume the widest it
// makes for our formats (16-bit RGBA).
constexpr qint64 kWidestQtBytesPerPixel = 8;

qint64 BytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return kWidestQtBytesPerPixel;
    return (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
}

std::optional<Declared> ReadWithQt(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return Declared{size.width(), size.height(), BytesPerPixel(reader.imageFormat())};
}

// The header fields of the formats GraphicsMagick or the metafile reader decode; the
// signature check (picture_formats.cpp) has made sure the fields are there.
std::optional<Declared> ReadHeaderFields(QByteArrayView b, const PictureFormat& format)
{
    const QByteArrayView name(format.name);
    if (name == "PCX")
        return Declared{qint64(U16(b, 8)) - U16(b, 4) + 1, qint64(U16(b, 10)) - U16(b, 6) + 1, kMagickBytesPerPixel};
    if (name == "PCD") // decoded at the Base resolution only
        return Declared{768, 512, kMagickBytesPerPixel};
    if (name == "TGA")
        return Declared{U16(b, 12), U16(b, 14), kMagickBytesPerPixel};
    if (name == "WMF" && U32(b, 0) == 0x9AC6CDD7 && U16(b, 14) != 0) { // placeable: a box in units an inch
        const qint64 inch = U16(b, 14);
        const qint64 width = qint64(std::int16_t(U16(b, 10))) - std::int16_t(U16(b, 6));
        const qint64 height = qint64(std::int16_t(U16(b, 12))) - std::int16_t(U16(b, 8));
        return Declared{width * qint64(kEmfDotsPerInch) / inch, height * qint64(kEmfDotsPerInch) / inch,
                        kMagickBytesPerPixel};
    }
    if (format.metafile) { // the frame, as the reader draws it
        const auto field = [&b](qsizetype at) { return std::int32_t(U32(b, at)); };
        return Declared{FramePixels(field(24), field(32)), FramePixels(field(28), field(36)), kDrawnBytesPerPixel};
    }
    return std::nullopt;
}

QString PeakRefusal(const Declared& declared, std::uint64_t availableBytes)
{
    if (declared.width <= 0 || declared.height <= 0 || declared.width > kMaxTransferPixels ||
        declared.height > kMaxTransferPixels / declared.width)
        return {}; // the decoder's own size rule refuses it, with its reason
    const std::uint64_t peak =
        std::uint64_t(declared.width) * std::uint64_t(declared.height) *
        std::uint64_t(declared.decoderBytesPerPixel + kResultBytesPerPixel);
    if (peak <= availableBytes)
        return {};
    const QLocale english(QLocale::English);
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return QStringLiteral("There is not enough memory to open the picture: decoding %1 x %2 pixels takes about "
                          "%3 MiB, and %4 MiB are free.")
        .arg(declared.width)
        .arg(declared.height)
        .arg(english.toString((peak + kMiB - 1) / kMiB))
        .arg(english.toString(availableBytes / kMiB));
}

} // namespace

QString DecodeMemoryRefusal(const QByteArray& bytes, QStringView suffix, std::uint64_t availableBytes)
{
    const PictureFormat* format = IdentifyPicture(bytes, suffix);
    if (!format)
        return {};
    const std::optional<Declared> declared = format->qtFormat && QtCanRead(bytes, format->qtFormat)
                                                 ? ReadWithQt(bytes, format->qtFormat)
                                                 : ReadHeaderFields(bytes, *format);
    return declared ? PeakRefusal(*declared, availableBytes) : QString();
}

QString ForeignPictureRefusal(const QByteArray& bytes, std::uint64_t availableBytes)
{
    const std::optional<Declared> declared = ReadWithQt(bytes, nullptr);
    if (!declared)
        return QStringLiteral("The picture's size cannot be read from its header.");
    if (QString refusal = SizeRefusal(declared->width, declared->height); !refusal.isEmpty())
        return refusal;
    return PeakRefusal(*declared, availableBytes);
}

} // namespace tess

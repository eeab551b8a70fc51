#include "imageio/decode_budget.h"

#include "imageio/byte_fields.h"
#include "imageio/formats/emf_units.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_result.h"
#include "imageio/libraries/qt_codec.h"

#include <Magick++.h>
#include <QBuffer>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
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
// The program's own decoders (stb for BMP and TGA, libtiff for TIFF) hold the file's
// pixels as 8-bit RGBA, and at most 16 bytes a pixel for wide or floating-point TIFF
// samples, before the picture is made.
constexpr qint64 kStbBytesPerPixel = 4;
constexpr qint64 kWidestTiffBytesPerPixel = 16;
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
    if (name == "BMP" || name == "DIB") { // the information header, after the file header of a BMP
        const qsizetype at = name == "BMP" ? 14 : 0;
        if (b.size() < at + 12)
            return std::nullopt;
        if (U32(b, at) == 12)
            return Declared{U16(b, at + 4), U16(b, at + 6), kStbBytesPerPixel};
        if (U32(b, at) < 16) // no BMP has such a header: nothing to decode
            return Declared{0, 0, kStbBytesPerPixel};
        const qint64 height = std::int32_t(U32(b, at + 8));
        // Run-length pictures are GraphicsMagick's to decode.
        const std::uint32_t compression = U32(b, at) >= 20 && b.size() >= at + 20 ? U32(b, at + 16) : 0;
        const bool runLength = compression == 1 || compression == 2;
        return Declared{std::int32_t(U32(b, at + 4)), height < 0 ? -height : height,
                        runLength ? kMagickBytesPerPixel : kStbBytesPerPixel};
    }
    if (name == "EMF") { // the frame, as the reader draws it
        const auto field = [&b](qsizetype at) { return std::int32_t(U32(b, at)); };
        return Declared{FramePixels(field(24), field(32)), FramePixels(field(28), field(36)), kDrawnBytesPerPixel};
    }
    return std::nullopt;
}

QString NotEnoughMemory(const QString& what, std::uint64_t peak, std::uint64_t availableBytes)
{
    const QLocale english(QLocale::English);
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return QStringLiteral("There is not enough memory to open the picture: %1 takes about %2 MiB, and %3 MiB are free.")
        .arg(what, english.toString((peak + kMiB - 1) / kMiB), english.toString(availableBytes / kMiB));
}

// `heldBytes`: the file's own bytes, when they are still to be read into memory.
QString PeakRefusal(const Declared& declared, std::uint64_t availableBytes, std::uint64_t heldBytes = 0)
{
    if (declared.width <= 0 || declared.height <= 0 || declared.width > kMaxTransferPixels ||
        declared.height > kMaxTransferPixels / declared.width)
        return {}; // the decoder's own size rule refuses it, with its reason
    const std::uint64_t peak =
        std::uint64_t(declared.width) * std::uint64_t(declared.height) *
            std::uint64_t(declared.decoderBytesPerPixel + kResultBytesPerPixel) +
        heldBytes;
    if (peak <= availableBytes)
        return {};
    return NotEnoughMemory(QStringLiteral("decoding %1 x %2 pixels").arg(declared.width).arg(declared.height), peak,
                           availableBytes);
}

std::optional<Declared> DeclaredSize(const QByteArray& bytes, QStringView suffix)
{
    const PictureFormat* format = IdentifyPicture(bytes, suffix);
    if (!format)
        return std::nullopt;
    std::optional<Declared> declared;
    if (format->qtFormat && QtCanRead(bytes, format->qtFormat)) {
        declared = ReadWithQt(bytes, format->qtFormat);
    } else if (QByteArrayView(format->name) == "TIFF") {
        // Its size sits in the first directory, which Qt's TIFF reader finds for us.
        declared = ReadWithQt(bytes, "tiff");
        if (declared)
            declared->decoderBytesPerPixel = kWidestTiffBytesPerPixel;
    } else {
        declared = ReadHeaderFields(bytes, *format);
    }
    return declared;
}

} // namespace

QString DecodeMemoryRefusal(const QByteArray& bytes, QStringView suffix, std::uint64_t availableBytes)
{
    const std::optional<Declared> declared = DeclaredSize(bytes, suffix);
    return declared ? PeakRefusal(*declared, availableBytes) : QString();
}

QString HeaderRefusal(const QByteArray& header, QStringView suffix, std::uint64_t availableBytes, qint64 fileBytes)
{
    const std::optional<Declared> declared = DeclaredSize(header, suffix);
    if (!declared)
        return fileBytes > 0 && std::uint64_t(fileBytes) > availableBytes
                   ? NotEnoughMemory(QStringLiteral("reading the file"), std::uint64_t(fileBytes), availableBytes)
                   : QString();
    if (QString refusal = SizeRefusal(declared->width, declared->height); !refusal.isEmpty())
        return refusal;
    return PeakRefusal(*declared, availableBytes, std::uint64_t(std::max<qint64>(fileBytes, 0)));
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

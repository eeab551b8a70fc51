#include "imageio/decode_budget.h"

#include "imageio/available_memory.h"
#include "imageio/byte_fields.h"
#include "imageio/formats/emf_units.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/formats/webp_codec.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_result.h"
#include "imageio/libraries/library_messages.h"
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

// The program holds an 8-bit picture in 4 bytes a pixel (RGB32 or ARGB32), a wider one
// in 8 (RGBX64 or RGBA64), or in 2 when it is grey and opaque (Grayscale16).
constexpr qint64 kEightBitHeldBytesPerPixel = 4;
constexpr qint64 kWideHeldBytesPerPixel = 8;
constexpr qint64 kGreyHeldBytesPerPixel = 2;

// The size a header declares, the bytes a pixel takes in the decoder's picture and in
// the program's held copy.
struct Declared {
    qint64 width;
    qint64 height;
    qint64 decoderBytesPerPixel;
    qint64 workingBytes = 0; // what the decoder holds beside its picture
    qint64 heldBytesPerPixel = kEightBitHeldBytesPerPixel;
    // A metafile's frame: drawn only up to kMaxDrawnPixels (picture_result.h).
    bool drawn = false;
};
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
// libwebp decodes into the held picture itself; the OpenEXR reader too, 16 bytes a
// pixel (float RGBA).
constexpr qint64 kWebpBytesPerPixel = 4;
constexpr qint64 kExrBytesPerPixel = 16;
// Qt's reader may not tell its picture's format before decoding; assume the widest it
// makes for our formats (16-bit RGBA).
constexpr qint64 kWidestQtBytesPerPixel = 8;

// libjpeg keeps every coefficient of the picture when it comes in more than one scan
// (progressive, or sequential with its components in separate scans): 64 16-bit numbers
// for each 8 x 8 block of each component, a component's blocks counted at its sampling
// (ceil(width x h / (8 x hmax)) across, likewise down) and padded to a whole number of
// its sampling units. 0 for a picture decoded in one pass, or a header cut short.
qint64 JpegCoefficientBytes(QByteArrayView b)
{
    struct Sampling {
        qint64 h, v;
    };
    QList<Sampling> components;
    bool progressive = false;
    qint64 width = 0, height = 0;
    for (qsizetype at = 2; at + 4 <= b.size();) {
        if (U8(b, at) != 0xFF)
            return 0;
        const std::uint32_t marker = U8(b, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            return 0;
        const qsizetype length = BigU16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size())
            return 0;
        const QByteArrayView body = b.sliced(at + 4, length - 2);
        // SOF0 to SOF15; C4, C8 and CC are other markers. SOF2, 6, 10 and 14 are progressive.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (body.size() < 6 || body.size() < 6 + 3 * qsizetype(U8(body, 5)))
                return 0;
            progressive = (marker & 3) == 2;
            height = BigU16(body, 1);
            width = BigU16(body, 3);
            components.clear();
            for (qsizetype i = 0; i < qsizetype(U8(body, 5)); ++i) {
                const std::uint32_t factors = U8(body, 6 + 3 * i + 1);
                components.push_back({factors >> 4, factors & 15});
            }
        }
        if (marker == 0xDA) { // the first scan: does it hold every component?
            if (components.isEmpty() || body.isEmpty())
                return 0;
            if (!progressive && qsizetype(U8(body, 0)) >= components.size())
                return 0;
            qint64 hMax = 1, vMax = 1;
            for (const Sampling& c : components) {
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return 0;
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
            }
            const auto blocks = [](qint64 pixels, qint64 factor, qint64 max) {
                const qint64 count = (pixels * factor + 8 * max - 1) / (8 * max);
                return (count + factor - 1) / factor * factor;
            };
            qint64 total = 0;
            for (const Sampling& c : components)
                total += blocks(width, c.h, hMax) * blocks(height, c.v, vMax) * 64 * 2;
            return total;
        }
        at += 2 + length;
    }
    return 0;
}

qint64 BytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return kWidestQtBytesPerPixel;
    return (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
}

// What the held copy of a picture a reader decodes in `format` takes: 16-bit grey stays
// grey (when it has alpha, the reader's own format is a wider one), anything of more
// than 8 bits a channel becomes 16-bit colour; a format not known beforehand counts as
// the widest.
qint64 HeldBytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Grayscale16)
        return kGreyHeldBytesPerPixel;
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    const bool wide = format == QImage::Format_Invalid || pixel.bitsPerPixel() > 32 ||
                      (pixel.bitsPerPixel() == 32 && pixel.redSize() > 8);
    return wide ? kWideHeldBytesPerPixel : kEightBitHeldBytesPerPixel;
}

std::optional<Declared> ReadWithQt(const QByteArray& bytes, const char* format)
{
    const LibraryMessages quiet; // a header it cannot read is the decoder's to explain
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    const QImage::Format decoded = reader.imageFormat();
    return Declared{size.width(), size.height(), BytesPerPixel(decoded), 0, HeldBytesPerPixel(decoded)};
}

// A PNG's header read field by field, as Qt's reader would tell it, without asking that
// reader: it leaves libpng's own error handler in place, which prints on standard error
// for a damaged file. Qt decodes 16-bit colour or grey with alpha to 8 bytes a pixel,
// opaque 16-bit grey to 2, 8-bit grey and palettes to 1, the rest to 4; a tRNS chunk
// before the pixels gives grey an alpha.
std::optional<Declared> ReadPngHeader(QByteArrayView b)
{
    if (b.size() < 33 || b.sliced(12, 4) != "IHDR")
        return std::nullopt;
    const std::uint32_t depth = U8(b, 24), colour = U8(b, 25);
    bool transparent = false;
    for (qsizetype at = 33; at + 8 <= b.size();) {
        const QByteArrayView type = b.sliced(at + 4, 4);
        if (type == "IDAT")
            break;
        transparent = transparent || type == "tRNS";
        at += 12 + qsizetype(BigU32(b, at));
    }
    const bool grey = colour == 0 || colour == 4, alpha = colour == 4 || colour == 6 || transparent;
    qint64 decoder = 4, held = kEightBitHeldBytesPerPixel;
    if (depth == 16 && !(grey && !alpha))
        decoder = held = kWideHeldBytesPerPixel;
    else if (depth == 16)
        decoder = held = kGreyHeldBytesPerPixel;
    else if ((colour == 0 && !transparent) || colour == 3)
        decoder = 1;
    return Declared{BigU32(b, 16), BigU32(b, 20), decoder, 0, held};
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
                        kMagickBytesPerPixel, 0, kEightBitHeldBytesPerPixel, true};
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
    // Their size lies deep in bit fields or boxes: GraphicsMagick's header reading finds
    // it, and its picture (16 bits a sample) becomes a held one of the widest kind.
    if (name == "JPEG XL" || name == "AVIF")
        if (const auto size = MagickDeclaredSize(QByteArray::fromRawData(b.data(), b.size()), format.magickCoder))
            return Declared{size->first, size->second, kMagickBytesPerPixel, 0, kWideHeldBytesPerPixel};
    if (name == "WebP")
        if (const auto size = WebpDeclaredSize(b))
            return Declared{size->first, size->second, kWebpBytesPerPixel};
    if (name == "OpenEXR")
        if (const auto size = ExrDeclaredSize(b))
            return Declared{size->first, size->second, kExrBytesPerPixel, 0, 0};
    if (name == "EMF") { // the frame, as the reader draws it
        const auto field = [&b](qsizetype at) { return std::int32_t(U32(b, at)); };
        return Declared{FramePixels(field(24), field(32)), FramePixels(field(28), field(36)), kDrawnBytesPerPixel, 0,
                        kEightBitHeldBytesPerPixel, true};
    }
    return std::nullopt;
}

QString NotEnoughToOpen(const QString& what, std::uint64_t peak, std::uint64_t availableBytes)
{
    return NotEnoughMemory(QStringLiteral("open the picture"), what, peak, availableBytes);
}

// Whether the declared size is what the decode will allocate. A frame larger than a
// metafile is drawn is not: the decoder refuses it with that limit (or, for an EMF that
// holds one bitmap, copies the bitmap at its own size), so memory is no reason to give.
bool Decodable(const Declared& declared)
{
    return SizeRefusal(declared.width, declared.height, declared.drawn ? kMaxDrawnPixels : kMaxTransferPixels)
        .isEmpty();
}

std::uint64_t PeakOf(const Declared& declared, std::uint64_t heldBytes)
{
    return std::uint64_t(declared.width) * std::uint64_t(declared.height) *
               std::uint64_t(declared.decoderBytesPerPixel + declared.heldBytesPerPixel) +
           std::uint64_t(declared.workingBytes) + heldBytes;
}

// `heldBytes`: the file's own bytes, when they are still to be read into memory.
QString PeakRefusal(const Declared& declared, std::uint64_t availableBytes, std::uint64_t heldBytes = 0)
{
    if (!Decodable(declared))
        return {}; // the decoder's own size rule refuses it, with its reason
    const std::uint64_t peak = PeakOf(declared, heldBytes);
    if (peak <= availableBytes)
        return {};
    return NotEnoughToOpen(QStringLiteral("decoding %1 x %2 pixels").arg(declared.width).arg(declared.height), peak,
                           availableBytes);
}

std::optional<Declared> DeclaredSize(const QByteArray& bytes, QStringView suffix)
{
    const PictureFormat* format = IdentifyPicture(bytes, suffix);
    if (!format)
        return std::nullopt;
    std::optional<Declared> declared;
    if (QByteArrayView(format->name) == "PNG") {
        declared = ReadPngHeader(bytes);
    } else if (format->qtFormat && QtCanRead(bytes, format->qtFormat)) {
        declared = ReadWithQt(bytes, format->qtFormat);
    } else if (QByteArrayView(format->name) == "TIFF") {
        // Its size sits in the first directory, which Qt's TIFF reader finds for us.
        declared = ReadWithQt(bytes, "tiff");
        if (declared)
            declared->decoderBytesPerPixel = kWidestTiffBytesPerPixel;
    } else {
        declared = ReadHeaderFields(bytes, *format);
    }
    if (declared && QByteArrayView(format->name) == "JPEG")
        declared->workingBytes = JpegCoefficientBytes(bytes);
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
                   ? NotEnoughToOpen(QStringLiteral("reading the file"), std::uint64_t(fileBytes), availableBytes)
                   : QString();
    if (QString refusal = SizeRefusal(declared->width, declared->height); !refusal.isEmpty())
        return refusal;
    return PeakRefusal(*declared, availableBytes, std::uint64_t(std::max<qint64>(fileBytes, 0)));
}

DecodeNeed DecodeNeedOf(const QByteArray& header, QStringView suffix, qint64 fileBytes)
{
    const std::uint64_t file = std::uint64_t(std::max<qint64>(fileBytes, 0));
    const std::optional<Declared> declared = DeclaredSize(header, suffix);
    if (!declared || !Decodable(*declared))
        return {0, 0, kEightBitHeldBytesPerPixel, file};
    return {declared->width, declared->height, declared->heldBytesPerPixel, PeakOf(*declared, file)};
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

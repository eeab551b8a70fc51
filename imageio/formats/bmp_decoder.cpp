#include "imageio/formats/bmp_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/formats/jpeg_decoder.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/picture_completeness.h"
#include "imageio/formats/png_decoder.h"
#include "imageio/libraries/stb_reader.h"
#include "imageio/viewer_colours.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace tess {
namespace {

constexpr qsizetype kFileHeader = 14;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6;

void Put32(QByteArray& b, qsizetype at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

bool KnownInfoSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// What every kind of info header says, read in one place for BMP files and packed DIBs.
// The 12-byte OS/2 header has 16-bit sizes and 3-byte palette entries; the 16 and
// 64-byte OS/2 headers are a 40-byte one cut short or with fields of their own after;
// the 52 and 56-byte ones a 108-byte one cut short after the colour masks. A 40-byte
// header keeps its masks after it. Offsets count from the start of `b`; the pixels'
// offset is the file header's, so a packed DIB leaves it 0.
struct BmpHeader {
    std::uint32_t size = 0, bits = 0, compression = kRgb, used = 0;
    std::uint32_t width = 0, height = 0; // as stored: a negative height is two's complement
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha, when the file gives them
    qsizetype tableAt = 0;                // the palette's start
    qsizetype pixelsAt = 0;
    qsizetype entryBytes = 4;
};

BmpHeader ReadHeader(QByteArrayView b, qsizetype info)
{
    BmpHeader h;
    h.size = U32(b, info);
    if (info == kFileHeader)
        h.pixelsAt = U32(b, 10);
    h.tableAt = info + h.size;
    if (h.size == 12) {
        h.width = U16(b, info + 4);
        h.height = U16(b, info + 6);
        h.bits = U16(b, info + 10);
        h.entryBytes = 3;
        return h;
    }
    h.width = U32(b, info + 4);
    h.height = U32(b, info + 8);
    h.bits = U16(b, info + 14);
    if (h.size >= 40) {
        h.compression = U32(b, info + 16);
        h.used = U32(b, info + 32);
    }
    if (h.size >= 52)
        for (int i = 0; i < (h.size >= 56 ? 4 : 3); ++i)
            h.masks[i] = U32(b, info + 40 + 4 * i);
    if (h.size == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        const int count = h.compression == kAlphaBitFields ? 4 : 3;
        if (b.size() >= h.tableAt + 4 * count)
            for (int i = 0; i < count; ++i)
                h.masks[i] = U32(b, h.tableAt + 4 * i);
        h.tableAt += 4 * count;
    }
    return h;
}

qsizetype PaletteEntries(const BmpHeader& h) { return h.bits <= 8 ? qsizetype(1) << h.bits : 0; }

// stb_image reads a mask of up to 8 bits; a wider one keeps its top 8.
std::uint32_t Narrowed(std::uint32_t mask)
{
    while (std::popcount(mask) > 8)
        mask &= mask - 1;
    return mask;
}

bool MasksFit(const BmpHeader& h)
{
    return std::all_of(h.masks.begin(), h.masks.end(), [](std::uint32_t m) { return std::popcount(m) <= 8; });
}

// stb_image reads the 40, 108 and 124-byte headers, a palette it sizes by the distance
// to the pixels, and pixels right after the masks of a deeper picture. A file it would
// misread is rewritten: a 40-byte header (108 where the file gives masks), masks of at
// most 8 bits, a whole palette of 4-byte entries (entries the file lacks are black, so
// a stray index reads a known colour), and the pixels right after.
bool StbReadsAsIs(const BmpHeader& h)
{
    if (!(h.size == 40 || h.size == 108 || h.size == 124) || h.compression == kAlphaBitFields || !MasksFit(h))
        return false;
    return h.pixelsAt == h.tableAt + 4 * PaletteEntries(h);
}

QByteArray Rewritten(const QByteArray& b, const BmpHeader& h)
{
    const bool masked = h.compression == kBitFields || h.compression == kAlphaBitFields;
    const qsizetype info = masked ? 108 : 40, entries = PaletteEntries(h);
    const qsizetype pixelsAt = kFileHeader + info + 4 * entries;
    QByteArray file(pixelsAt, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 10, std::uint32_t(pixelsAt));
    Put32(file, kFileHeader, std::uint32_t(info));
    Put32(file, kFileHeader + 4, h.width);
    Put32(file, kFileHeader + 8, h.height);
    file[kFileHeader + 12] = 1; // planes
    Put32(file, kFileHeader + 14, h.bits);
    Put32(file, kFileHeader + 16, masked ? kBitFields : h.compression);
    Put32(file, kFileHeader + 32, std::uint32_t(entries));
    if (masked)
        for (int i = 0; i < 4; ++i)
            Put32(file, kFileHeader + 40 + 4 * i, Narrowed(h.masks[i]));
    const qsizetype declared = h.used != 0 ? std::min<qsizetype>(h.used, entries) : entries;
    const qsizetype present = std::min(declared, (h.pixelsAt - h.tableAt) / h.entryBytes);
    for (qsizetype i = 0; i < present; ++i)
        for (int c = 0; c < 3; ++c)
            file[kFileHeader + info + 4 * i + c] = b[h.tableAt + h.entryBytes * i + c];
    file += QByteArrayView(b).sliced(h.pixelsAt);
    Put32(file, 2, std::uint32_t(file.size()));
    return file;
}

PictureResult DecodeWithStb(const QByteArray& bytes, bool opaque, Colours colours)
{
    Result<QImage> read = ReadWithStb(bytes, "BMP");
    if (!read)
        return read.failure(); // a stop during stb_image's read among them
    QImage picture = std::move(read.value);
    // The fourth byte of a plain 32-bit pixel is reserved, whatever it holds.
    if (opaque)
        picture.convertTo(QImage::Format_RGBX8888);
    return AsViewersShow(std::move(picture), colours);
}

// A BMP may wrap a whole JPEG or PNG file (as printers take them); its own decoder reads it.
PictureResult DecodeEmbedded(const QByteArray& bytes, const BmpHeader& h, Colours colours)
{
    const QByteArray file = bytes.sliced(h.pixelsAt);
    PictureResult inner = h.compression == kJpeg ? DecodeJpeg(file, colours) : DecodePng(file, colours);
    if (inner && (inner.value.width() != qint32(h.width) || inner.value.height() != std::abs(qint32(h.height))))
        return Failure{QStringLiteral("The BMP file is incomplete or damaged.")};
    return inner;
}

// How many bytes the colour masks and the palette take after a packed DIB's info header:
// all the colours it says it uses, or a whole palette when it names none.
qint64 TableBytes(QByteArrayView dib)
{
    const BmpHeader h = ReadHeader(dib, 0);
    const qint64 colours = h.used != 0 ? h.used : PaletteEntries(h);
    return h.tableAt - h.size + h.entryBytes * colours;
}

} // namespace

PictureResult DecodeBmp(const QByteArray& bytes, Colours colours)
{
    const std::uint32_t size = U32(bytes, kFileHeader);
    if (!KnownInfoSize(size) || bytes.size() < kFileHeader + size)
        return Failure{QStringLiteral("The BMP file's header is of an unknown kind.")};
    const BmpHeader h = ReadHeader(bytes, kFileHeader);
    // In the 64-byte OS/2 header, 3 and 4 mean Huffman and 24-bit run-length coding,
    // which no maintained decoder reads.
    if (size == 64 && h.compression >= kBitFields)
        return Failure{QStringLiteral("The BMP file uses OS/2 compression, which cannot be opened.")};
    if (h.compression > kAlphaBitFields)
        return Failure{QStringLiteral("The BMP file uses a compression of an unknown kind.")};
    if (h.pixelsAt < h.tableAt || h.pixelsAt > bytes.size())
        return Failure{QStringLiteral("The BMP file is incomplete or damaged.")};
    switch (h.compression) {
    // GraphicsMagick leaves the pixels a run-length file skips at palette entry 0, as
    // the system's own drawing does; Qt's reader leaves them undefined.
    case kRle8:
    case kRle4: return DecodeWithMagick(bytes, "BMP", 0, colours);
    case kJpeg:
    case kPng: return DecodeEmbedded(bytes, h, colours);
    default: break;
    }
    const bool opaque = h.compression == kRgb && h.bits == 32;
    return DecodeWithStb(StbReadsAsIs(h) ? bytes : Rewritten(bytes, h), opaque, colours);
}

bool IsPackedDib(QByteArrayView b)
{
    if (b.size() < 16 || !KnownInfoSize(U32(b, 0)) || b.size() < qsizetype(U32(b, 0)))
        return false;
    const bool core = U32(b, 0) == 12;
    const std::uint32_t planes = core ? U16(b, 8) : U16(b, 12), bits = core ? U16(b, 10) : U16(b, 14);
    return planes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

PictureResult DecodePackedDib(const QByteArray& dib, Colours colours)
{
    const qint64 table = TableBytes(dib);
    if (table > dib.size())
        return Failure{QStringLiteral("The DIB is incomplete or damaged.")};
    QByteArray file(kFileHeader, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, std::uint32_t(kFileHeader + dib.size()));
    Put32(file, 10, std::uint32_t(kFileHeader + U32(dib, 0) + table));
    file += dib;
    if (!BmpComplete(file))
        return Failure{QStringLiteral("The DIB is incomplete or damaged.")};
    return DecodeBmp(file, colours);
}

} // namespace tess

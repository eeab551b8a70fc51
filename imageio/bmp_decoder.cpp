#include "imageio/bmp_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/picture_completeness.h"
#include "imageio/qt_codec.h"
#include "imageio/stb_reader.h"
#include "imageio/viewer_colours.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace tess {
namespace {

constexpr qsizetype kFileHeader = 14;

void Put32(QByteArray& b, qsizetype at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

bool KnownInfoSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// stb_image reads the 12, 40, 108 and 124-byte headers right (it takes the masks of a
// 56-byte one from the wrong place). The others carry the same leading fields: the
// 16-byte OS/2 header is a 40-byte one cut short, the 52 and 56-byte ones a 108-byte one
// cut short after the colour masks, the 64-byte OS/2 header a 40-byte one with fields of
// its own after. Each is rewritten to the size that holds its fields, and the pixel
// offset moved with it.
QByteArray WithKnownHeader(const QByteArray& bytes)
{
    const std::uint32_t size = U32(bytes, kFileHeader);
    const std::uint32_t known = size == 16 || size == 64 ? 40 : size == 52 || size == 56 ? 108 : size;
    if (known == size)
        return bytes;
    QByteArray info = bytes.mid(kFileHeader, std::min(size, known));
    info.resize(known, '\0');
    Put32(info, 0, known);
    QByteArray file = bytes.left(kFileHeader) + info + bytes.mid(kFileHeader + size);
    Put32(file, 10, U32(bytes, 10) + known - size);
    Put32(file, 2, std::uint32_t(file.size()));
    return file;
}

PictureResult DecodeWithStb(const QByteArray& bytes)
{
    QString error;
    QImage picture = ReadWithStb(bytes, "BMP", error);
    if (picture.isNull())
        return PictureFailure(error);
    picture = AsViewersShow(std::move(picture));
    if (picture.isNull())
        return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
    return {picture, {}};
}

// How many bytes the colour masks and the palette take after an info header.
qint64 TableBytes(QByteArrayView dib)
{
    const std::uint32_t size = U32(dib, 0);
    if (size == 12) {
        const std::uint32_t bits = U16(dib, 10);
        return bits <= 8 ? 3 * (qint64(1) << bits) : 0;
    }
    // The 16-byte OS/2 header ends before the compression and colour count fields.
    const bool full = size >= 40;
    const std::uint32_t bits = U16(dib, 14), compression = full ? U32(dib, 16) : 0, used = full ? U32(dib, 32) : 0;
    const qint64 masks = size == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    const qint64 colours = used != 0 ? used : bits <= 8 ? qint64(1) << bits : 0;
    return masks + 4 * colours;
}

} // namespace

PictureResult DecodeBmp(const QByteArray& bytes)
{
    const std::uint32_t size = U32(bytes, kFileHeader);
    if (!KnownInfoSize(size) || bytes.size() < kFileHeader + size)
        return PictureFailure(QStringLiteral("The BMP file's header is of an unknown kind."));
    const std::uint32_t compression = size >= 40 ? U32(bytes, kFileHeader + 16) : 0; // 12 and 16: none
    // In the 64-byte OS/2 header, 3 and 4 mean Huffman and 24-bit run-length coding,
    // which no maintained decoder reads.
    if (size == 64 && compression >= 3)
        return PictureFailure(QStringLiteral("The BMP file uses OS/2 compression, which cannot be opened."));
    // Run-length data is Qt's; stb_image decodes only plain rows.
    if (compression == 1 || compression == 2)
        return DecodeWithQt(bytes, "bmp");
    return DecodeWithStb(WithKnownHeader(bytes));
}

bool IsPackedDib(QByteArrayView b)
{
    if (b.size() < 16 || !KnownInfoSize(U32(b, 0)) || b.size() < qsizetype(U32(b, 0)))
        return false;
    const bool core = U32(b, 0) == 12;
    const std::uint32_t planes = core ? U16(b, 8) : U16(b, 12), bits = core ? U16(b, 10) : U16(b, 14);
    return planes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

PictureResult DecodePackedDib(const QByteArray& dib)
{
    const qint64 table = TableBytes(dib);
    if (table > dib.size())
        return PictureFailure(QStringLiteral("The DIB is incomplete or damaged."));
    QByteArray file(kFileHeader, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, std::uint32_t(kFileHeader + dib.size()));
    Put32(file, 10, std::uint32_t(kFileHeader + U32(dib, 0) + table));
    file += dib;
    if (!BmpComplete(file))
        return PictureFailure(QStringLiteral("The DIB is incomplete or damaged."));
    return DecodeBmp(file);
}

} // namespace tess

#include "imageio/formats/png_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/libraries/qt_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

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

// Qt's reader leaves libpng's own handlers in place, which print the reason on standard
// error and give Qt only "Unable to read image data". When Qt fails, the file is read
// again here, rows thrown away, with handlers that keep libpng's first error (else its
// first warning) as the reason.
struct PngSource {
    QByteArrayView bytes;
    qsizetype at = 0;
    std::jmp_buf jump;
    QString error;
    QString warning;
};

void ReadPngBytes(png_structp png, png_bytep into, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (qsizetype(length) > source->bytes.size() - source->at)
        png_error(png, "the file ends before its last chunk");
    std::memcpy(into, source->bytes.data() + source->at, length);
    source->at += qsizetype(length);
}

void OnPngError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    source->error = QString::fromLocal8Bit(message);
    std::longjmp(source->jump, 1);
}

void OnPngWarning(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    if (source->warning.isEmpty())
        source->warning = QString::fromLocal8Bit(message);
}

// Plain locals only between setjmp and the jump back.
void ReadEveryRow(png_structp png, png_infop info, PngSource* source, std::vector<png_byte>* row)
{
    if (setjmp(source->jump))
        return;
    png_set_read_fn(png, source, ReadPngBytes);
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row->resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row->data(), nullptr);
    png_read_end(png, nullptr);
}

QString LibpngReason(QByteArrayView bytes)
{
    PngSource source;
    source.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    if (info)
        ReadEveryRow(png, info, &source, &row);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return source.error.isEmpty() ? source.warning : source.error;
}

} // namespace

PictureResult DecodePng(const QByteArray& bytes)
{
    if (SixteenBitRgbWithTransparentColour(bytes))
        return DecodeWithMagick(bytes, "PNG", 0);
    PictureResult decoded = DecodeWithQt(bytes, "png");
    // Qt's own failures only; a size or memory refusal already says why.
    if (!decoded && decoded.error.startsWith(QStringLiteral("The PNG picture")))
        if (const QString reason = LibpngReason(bytes); !reason.isEmpty())
            decoded.error = QStringLiteral("The PNG picture cannot be decoded: %1.").arg(reason);
    return decoded;
}

} // namespace tess

#include "imageio/formats/png_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tess {
namespace {

constexpr qsizetype kSignature = 8;

// What the chunks before the image data say about the pixels: the header's depth and
// colour type, and which colour chunks there are. A file whose chunks run short is read
// as far as they go; the reader then refuses it.
struct PngChunks {
    int depth = 0;
    int colourType = -1;
    bool transparentColour = false; // tRNS
    bool profile = false;           // iCCP
    bool srgb = false;              // sRGB
    std::uint32_t gamma = 0;        // gAMA: the encoding exponent times 100000; 0 when absent
    std::array<std::uint32_t, 8> chromaticities{}; // cHRM: white, red, green, blue x and y times 100000
    bool hasChromaticities = false;
};

PngChunks ReadChunks(QByteArrayView b)
{
    PngChunks chunks;
    if (b.size() < kSignature + 8 + 13 || b.sliced(kSignature + 4, 4) != "IHDR")
        return chunks;
    chunks.depth = int(U8(b, kSignature + 8 + 8));
    chunks.colourType = int(U8(b, kSignature + 8 + 9));
    for (qsizetype at = kSignature; at + 8 <= b.size();) {
        const QByteArrayView type = b.sliced(at + 4, 4);
        const qsizetype length = qsizetype(BigU32(b, at));
        if (type == "IDAT" || length > b.size() - at - 12)
            break;
        const qsizetype body = at + 8;
        if (type == "tRNS")
            chunks.transparentColour = true;
        else if (type == "iCCP")
            chunks.profile = true;
        else if (type == "sRGB")
            chunks.srgb = true;
        else if (type == "gAMA" && length == 4)
            chunks.gamma = BigU32(b, body);
        else if (type == "cHRM" && length == 32) {
            for (int i = 0; i < 8; ++i)
                chunks.chromaticities[i] = BigU32(b, body + 4 * i);
            chunks.hasChromaticities = true;
        }
        at += 12 + length;
    }
    return chunks;
}

// A gAMA of 1/2.2 is what most tools write into every PNG to say "sRGB"; image editors
// and game engines read such a file as sRGB and show its stored values. So a file with
// no iCCP or sRGB chunk whose gAMA is within 1 % of 45455 (the exponent 1/2.2 times
// 100000) and which has no cHRM, or a cHRM within 0.001 (100 units) of sRGB's white
// point and primaries in every coordinate - libpng's own tolerance for the two chunks
// to agree - is sRGB, and its pixels stay as stored. Any other gAMA is converted from
// a pure power curve with sRGB's primaries, as Qt's reader reads it; an embedded
// profile is always converted.
constexpr std::uint32_t kSrgbGamma = 45455;
constexpr std::array<std::uint32_t, 8> kSrgbChromaticities = {31270, 32900, 64000, 33000,
                                                              30000, 60000, 15000, 6000};

bool GammaMeansSrgb(const PngChunks& c)
{
    if (c.profile || c.srgb || c.gamma == 0)
        return false;
    const auto near = [](std::uint32_t v, std::uint32_t target, std::uint32_t tolerance) {
        return (v > target ? v - target : target - v) <= tolerance;
    };
    if (!near(c.gamma, kSrgbGamma, kSrgbGamma / 100))
        return false;
    if (!c.hasChromaticities)
        return true;
    for (std::size_t i = 0; i < kSrgbChromaticities.size(); ++i)
        if (!near(c.chromaticities[i], kSrgbChromaticities[i], 100))
            return false;
    return true;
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

// Whether the chunks follow each other as far as the bytes go: each named by four
// letters and ending within the file, up to IEND. Qt's reader would fail on such a file
// too, with libpng printing the reason on standard error on the way.
bool ChunksInOrder(QByteArrayView b)
{
    for (qsizetype at = kSignature; at + 8 <= b.size();) {
        const QByteArrayView type = b.sliced(at + 4, 4);
        if (!std::all_of(type.begin(), type.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
            return false;
        const qsizetype length = qsizetype(BigU32(b, at));
        if (length > b.size() - at - 12)
            return false;
        if (type == "IEND")
            return true;
        at += 12 + length;
    }
    return true;
}

} // namespace

PictureResult DecodePng(const QByteArray& bytes, Colours colours)
{
    if (!ChunksInOrder(bytes)) {
        const QString reason = LibpngReason(bytes);
        return Failure{QStringLiteral("The PNG picture cannot be decoded: %1.")
                           .arg(reason.isEmpty() ? QStringLiteral("its chunks do not follow each other") : reason)};
    }
    const PngChunks chunks = ReadChunks(bytes);
    // Qt's reader takes the samples of 16-bit RGB with a transparent colour four to a
    // pixel instead of three; GraphicsMagick reads those right, and this program gives
    // them the colour space Qt would (GraphicsMagick applies no gamma).
    const bool magick = chunks.depth == 16 && chunks.colourType == 2 && chunks.transparentColour;
    PictureResult decoded = magick ? DecodeWithMagickAsStored(bytes, "PNG", 0) : DecodeWithQtAsStored(bytes, "png");
    // Qt's own failures only; a size or memory refusal already says why.
    if (!decoded && decoded.error.startsWith(QStringLiteral("The PNG picture"))) {
        if (const QString reason = LibpngReason(bytes); !reason.isEmpty())
            decoded.error = QStringLiteral("The PNG picture cannot be decoded: %1.").arg(reason);
    }
    if (!decoded)
        return decoded;
    if (GammaMeansSrgb(chunks))
        decoded.value.setColorSpace(QColorSpace::SRgb);
    else if (magick && !chunks.profile && !chunks.srgb && chunks.gamma > 0)
        decoded.value.setColorSpace(
            QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 100000.0f / chunks.gamma));
    return AsViewersShow(std::move(decoded.value), colours);
}

} // namespace tess

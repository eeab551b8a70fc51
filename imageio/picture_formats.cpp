#include "imageio/picture_formats.h"

#include "imageio/formats/bmp_decoder.h"
#include "imageio/byte_fields.h"
#include "imageio/formats/emf_decoder.h"
#include "imageio/formats/emf_encoder.h"
#include "imageio/formats/jpeg_decoder.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/picture_completeness.h"
#include "imageio/formats/png_decoder.h"
#include "imageio/formats/png_encoder.h"
#include "imageio/run/picture_views.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/formats/tga_decoder.h"
#include "imageio/formats/tiff_decoder.h"
#include "imageio/formats/tga_rle.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>

namespace tess {
namespace {

bool IsBmp(QByteArrayView b) { return b.size() >= 26 && b.startsWith("BM"); }
bool IsGif(QByteArrayView b) { return b.startsWith("GIF87a") || b.startsWith("GIF89a"); }
bool IsJpeg(QByteArrayView b) { return b.startsWith("\xFF\xD8\xFF"); }
bool IsPng(QByteArrayView b) { return b.startsWith("\x89PNG\r\n\x1A\n"); }

// Classic TIFF (42) and BigTIFF (43), in either byte order.
bool IsTiff(QByteArrayView b)
{
    return b.startsWith(QByteArrayView("II*\0", 4)) || b.startsWith(QByteArrayView("MM\0*", 4)) ||
           b.startsWith(QByteArrayView("II+\0", 4)) || b.startsWith(QByteArrayView("MM\0+", 4));
}

// ZSoft's header: the 0x0A tag, then version, encoding and bits per plane from short
// fixed sets, and a window whose far corner is not before its near one.
bool IsPcx(QByteArrayView b)
{
    if (b.size() < 128 || U8(b, 0) != 0x0A)
        return false;
    const std::uint32_t version = U8(b, 1), encoding = U8(b, 2), bits = U8(b, 3);
    return (version <= 5 && version != 1) && encoding <= 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8) && U16(b, 8) >= U16(b, 4) &&
           U16(b, 10) >= U16(b, 6);
}

// A Photo CD image pac carries its tag in the second 2 KiB sector.
bool IsPcd(QByteArrayView b) { return b.size() >= 3 * 0x800 && b.sliced(0x800, 7) == "PCD_IPI"; }

// The first record is EMR_HEADER, whose signature field reads " EMF".
bool IsEmf(QByteArrayView b) { return b.size() >= 88 && U32(b, 0) == 1 && U32(b, 40) == 0x464D4520; }

// An Aldus placeable header, or a bare METAHEADER (memory or disk type, 9 words,
// version 1 or 3).
bool IsWmf(QByteArrayView b)
{
    if (b.size() >= 40 && U32(b, 0) == 0x9AC6CDD7)
        return true;
    return b.size() >= 18 && (U16(b, 0) == 1 || U16(b, 0) == 2) && U16(b, 2) == 9 &&
           (U16(b, 4) == 0x0100 || U16(b, 4) == 0x0300);
}

// WBMP type 0: two zero bytes, width and height as 7-bit groups, then one bit per pixel
// with rows padded to whole bytes. Checked for sense: the pixels must all be there.
bool IsWbmp(QByteArrayView b)
{
    if (b.size() < 4 || U8(b, 0) != 0 || U8(b, 1) != 0)
        return false;
    qsizetype at = 2;
    std::array<std::uint64_t, 2> extent{};
    for (std::uint64_t& value : extent) {
        for (int group = 0;; ++group) {
            if (at >= b.size() || group == 4)
                return false;
            const std::uint32_t byte = U8(b, at++);
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        if (value == 0)
            return false;
    }
    return std::uint64_t(b.size() - at) >= (extent[0] + 7) / 8 * extent[1];
}

// TGA's 18-byte header: a known image type with a pixel depth that type allows, a
// colour map exactly when the type needs one, no interleaving, and for uncompressed
// types every pixel present.
bool IsTga(QByteArrayView b)
{
    if (b.size() < 18)
        return false;
    const std::uint32_t idLength = U8(b, 0), mapType = U8(b, 1), type = U8(b, 2);
    const std::uint32_t mapLength = U16(b, 5), mapBits = U8(b, 7);
    const std::uint32_t width = U16(b, 12), height = U16(b, 14), depth = U8(b, 16);
    const std::uint32_t base = type & 7;
    const bool mapped = base == 1;
    if (!(base >= 1 && base <= 3 && (type & ~8u) == base) || mapType > 1 || (mapped && !mapType))
        return false;
    if (width == 0 || height == 0 || (U8(b, 17) & 0xC0))
        return false;
    const bool depthFits = base == 2 ? (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                                     : (depth == 8 || depth == 16);
    if (!depthFits)
        return false;
    if (mapType && !(mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32))
        return false;
    const std::uint64_t map = mapType ? std::uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
    const std::uint64_t pixels = type & 8 ? 1 : std::uint64_t(width) * height * ((depth + 7) / 8);
    return std::uint64_t(b.size()) >= 18 + idLength + map + pixels;
}

// Qt writes a Format_RGB32 picture as a 24-bit BMP and as a baseline (not progressive)
// JPEG; the JPEG quality is 80. These writers, GIF's, TGA's and EMF's use one thread.
bool WriteJpeg(const QImage& p, QIODevice& d, int, QString& e) { return WriteWithQt(p, d, "jpeg", 80, e); }
bool WriteBmp(const QImage& p, QIODevice& d, int, QString& e) { return WriteWithQt(p, d, "bmp", -1, e); }
bool WriteTiff(const QImage& p, QIODevice& d, int, QString& e) { return WriteWithQt(p, d, "tiff", -1, e); }
bool WriteGifOnOne(const QImage& p, QIODevice& d, int, QString& e) { return WriteGif(p, d, e); }
bool WriteTgaOnOne(const QImage& p, QIODevice& d, int, QString& e) { return WriteRleTga(p, d, e); }
bool WriteEmfOnOne(const QImage& p, QIODevice& d, int, QString& e) { return WriteEmf(p, d, e); }

// 8-bit RGB with the picture's resolution, as Qt's writer wrote it, deflated in strips.
bool WritePng(const QImage& p, QIODevice& d, int threads, QString& e)
{
    return WritePngOnThreads(viewOf(p), p.dotsPerMeterX(), p.dotsPerMeterY(), threads, d, e);
}

// TGA and GIF keep width and height in 16-bit fields.
constexpr int kSixteenBitSide = 65535;
constexpr int kAnySide = std::numeric_limits<int>::max();

// Formats with a signature first; those that need the suffix last, so a signature
// always wins. Columns: name, signature, completeness, suffixes, Qt reader,
// GraphicsMagick coder, PCD resolution, own decoder, and how a texture is saved: code,
// extension, save filter, writer, longest side.
constexpr PictureFormat kFormats[] = {
    {"JPEG", IsJpeg, JpegComplete, nullptr, "jpeg", nullptr, 0, DecodeJpeg,
     {"JPG", ".jpg", "JPG image (*.jpg)|*.jpg", WriteJpeg, kAnySide}},
    {"PNG", IsPng, nullptr, nullptr, "png", nullptr, 0, DecodePng,
     {"PNG", ".png", "PNG image (*.png)|*.png", WritePng, kAnySide}},
    {"BMP", IsBmp, BmpComplete, nullptr, nullptr, nullptr, 0, DecodeBmp,
     {"BMP", ".bmp", "Bitmap (*.bmp)|*.bmp", WriteBmp, kAnySide}},
    {"GIF", IsGif, GifComplete, nullptr, "gif", nullptr, 0, nullptr,
     {"GIF", ".gif", "GIF image (*.gif)|*.gif", WriteGifOnOne, kSixteenBitSide}},
    {"TIFF", IsTiff, nullptr, nullptr, nullptr, nullptr, 0, DecodeTiff,
     {"TIF", ".tif", "TIF image (*.tif)|*.tif", WriteTiff, kAnySide}},
    {"PCX", IsPcx, PcxComplete, nullptr, nullptr, "PCX", 0, nullptr, {}},
    {"PCD", IsPcd, nullptr, nullptr, nullptr, "PCD", 3, nullptr, {}},
    {"WMF", IsWmf, nullptr, nullptr, nullptr, "WMF", 0, nullptr, {}},
    {"EMF", IsEmf, nullptr, nullptr, nullptr, nullptr, 0, DecodeEmf,
     {"EMF", ".emf", "Enhanced Metafile (*.emf)|*.emf", WriteEmfOnOne, kAnySide}},
    {"TGA", IsTga, nullptr, "tga targa", nullptr, nullptr, 0, DecodeTga,
     {"TGA", ".tga", "TGA image (*.tga)|*.tga", WriteTgaOnOne, kSixteenBitSide}},
    {"WBMP", IsWbmp, nullptr, "wbmp", "wbmp", nullptr, 0, nullptr, {}},
    {"DIB", IsPackedDib, nullptr, "dib", nullptr, nullptr, 0, DecodePackedDib, {}},
};

// The open dialog's entries group the formats by kind, so they are listed apart.
constexpr const char* kOpenFilterPieces[] = {
    "All supported formats|*.bmp;*.dib;*.emf;*.gif;*.jpeg;*.jpg;*.pcd;*.pcx;*.png;*.rle;*.tga;*.targa;*.tif;"
    "*.tiff;*.wbmp;*.wmf|",
    "Bitmaps (*.bmp;*.dib;*.rle;*.wbmp)|*.bmp;*.dib;*.rle;*.wbmp;|",
    "GIF images (*.gif)|*.gif;|",
    "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg;|",
    "Kodak Photo-CD (*.pcd)|*.pcd;|",
    "Metafiles (*.emf;*.wmf)|*.emf;*.wmf;|",
    "Portable network graphics (*.png)|*.png;|",
    "Targa images (*.tga;*.targa)|*.tga;*.targa;|",
    "TIFF images (*.tif;*.tiff)|*.tif;*.tiff;|",
    "ZSoft Paintbrush (*.pcx)|*.pcx;|",
};

bool SuffixListed(QStringView suffix, const char* suffixes)
{
    const QString lower = suffix.toString().toLower();
    return !lower.isEmpty() && QString::fromLatin1(suffixes).split(' ').contains(lower);
}

} // namespace

const PictureFormat* IdentifyPicture(QByteArrayView bytes, QStringView suffix)
{
    for (const PictureFormat& format : kFormats) {
        if ((!format.suffixes || SuffixListed(suffix, format.suffixes)) && format.matches(bytes))
            return &format;
    }
    return nullptr;
}

const SaveFormat* FindSaveFormat(QStringView code)
{
    for (const PictureFormat& format : kFormats) {
        if (format.save.code && code.compare(QLatin1StringView(format.save.code)) == 0)
            return &format.save;
    }
    return nullptr;
}

QString OpenFilter()
{
    QString filter;
    for (const char* piece : kOpenFilterPieces)
        filter += QLatin1StringView(piece);
    return filter;
}

} // namespace tess

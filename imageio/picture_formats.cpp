#include "imageio/picture_formats.h"

#include "imageio/formats/avif_encoder.h"
#include "imageio/formats/bmp_decoder.h"
#include "imageio/byte_fields.h"
#include "imageio/formats/emf_decoder.h"
#include "imageio/formats/emf_encoder.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/formats/jpeg_decoder.h"
#include "imageio/formats/jxl_encoder.h"
#include "imageio/libraries/magick_codec.h"
#include "imageio/picture_completeness.h"
#include "imageio/formats/png_decoder.h"
#include "imageio/formats/png_encoder.h"
#include "imageio/run/picture_views.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/formats/tga_decoder.h"
#include "imageio/formats/tiff_decoder.h"
#include "imageio/formats/tiff_encoder.h"
#include "imageio/formats/tga_rle.h"
#include "imageio/formats/webp_codec.h"

#include <QColorSpace>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>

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

// A JPEG XL code stream, bare or in its ISO box container.
bool IsJxl(QByteArrayView b)
{
    return b.startsWith("\xFF\x0A") || b.startsWith(QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12));
}

// An ISO base media file whose first box, ftyp, names AVIF (a still picture or a
// sequence) as its major brand or among its compatible ones.
bool IsAvif(QByteArrayView b)
{
    if (b.size() < 16 || b.sliced(4, 4) != "ftyp")
        return false;
    const qsizetype size = std::min<qsizetype>(BigU32(b, 0), b.size());
    for (qsizetype at = 8; at + 4 <= size; at += 4) {
        if (at == 12) // the minor version
            continue;
        if (b.sliced(at, 4) == "avif" || b.sliced(at, 4) == "avis")
            return true;
    }
    return false;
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
// JPEG. These writers, GIF's, TGA's and EMF's use one thread.
using Settings = WriteSettings;
Done WriteJpeg(const QImage& p, QIODevice& d, const Settings& s) { return WriteWithQt(p, d, "jpeg", s.quality); }
Done WriteBmp(const QImage& p, QIODevice& d, const Settings&) { return WriteWithQt(p, d, "bmp", -1); }
Done WriteGifFile(const QImage& p, QIODevice& d, const Settings&) { return WriteGif(p, d); }
Done WriteEmfFile(const QImage& p, QIODevice& d, const Settings&) { return WriteEmf(p, d); }
Done WriteTgaFile(const QImage& p, QIODevice& d, const Settings&) { return WriteRleTga(p, d); }
Done WriteWebpFile(const QImage& p, QIODevice& d, const Settings&) { return WriteWebp(p, d); }
Done WriteExrFile(const QImage& p, QIODevice& d, const Settings&) { return WriteExr(p, d); }
Done WriteJxlFile(const QImage& p, QIODevice& d, const Settings&) { return WriteJxl(p, d); }
Done WriteAvifFile(const QImage& p, QIODevice& d, const Settings&) { return WriteAvif(p, d); }

// The picture's samples and resolution (as Qt's writer wrote it), deflated in strips.
Done WritePng(const QImage& p, QIODevice& d, const Settings& s)
{
    return WritePngOnThreads(viewOf(p), p.dotsPerMeterX(), p.dotsPerMeterY(), s.threads, d);
}

// The same with the colour profile Qt's writer embedded, compressed as chosen.
Done WriteTiff(const QImage& p, QIODevice& d, const Settings& s)
{
    const QByteArray profile = p.colorSpace().isValid() ? p.colorSpace().iccProfile() : QByteArray();
    return WriteTiffOnThreads(viewOf(p), {p.dotsPerMeterX(), p.dotsPerMeterY(), profile, s.compression}, s.threads, d);
}

// TGA and GIF keep width and height in 16-bit fields; libjpeg takes at most 65500 a
// side; PNG's fields hold 2^31 - 1, as much as a picture can have, but our writer puts
// a long row in one chunk (kPngRowBytes).
constexpr int kSixteenBitSide = 65535;
constexpr int kJpegSide = 65500;
constexpr int kAnySide = std::numeric_limits<int>::max();
// A BMP counts its file's bytes in 32 bits, after a 54-byte header of its own; a classic
// TIFF's offsets are 32 bits too (its tags need room past the pixels); one EMF record
// carries the whole bitmap, and its size must fit a signed 32-bit field with the
// record's header. BMP and EMF hold 24-bit rows padded to 4 bytes. A TIFF stores an
// 8-bit pixel in 3 bytes but is counted at 4: deflate makes samples it cannot shrink
// (noise) a little larger, and a file near the limit must still fit its offsets.
constexpr long long kBmpDataBytes = 0xFFFFFFFFLL - 54;
constexpr long long kTiffDataBytes = 0xFFFFFFFFLL - 65536;
constexpr long long kEmfDataBytes = std::numeric_limits<std::int32_t>::max() - 4096;
constexpr long long kAnyBytes = std::numeric_limits<long long>::max();

constexpr Keeps kFloat = Keeps::FloatAndAlpha;
constexpr Keeps kAll = Keeps::DepthAndAlpha;
constexpr Keeps kAlpha = Keeps::AlphaOnly;
constexpr Keeps kNeither = Keeps::Neither;

// The formats a texture is saved in, in the order the save commands list them: the
// seven of old first, then those of today.
// Columns: code, menu caption, extension, save filter, what it keeps, writer, longest
// side, most pixel data and an 8-bit pixel's bytes of it, the longest row in bytes, the
// names users give it, the window's quality, the compressions offered, the writer's
// memory a pixel (the most save_memory_bench measured over the held layouts, rounded up:
// GIF's palette indices and GraphicsMagick's 10-byte pixels, TGA's packed samples and
// its file grown in one block, EMF's bitmap record, PNG's and TIF's strips deflated on
// every core, the libraries' own copies for WebP, OpenEXR, JPEG XL and AVIF).
constexpr SaveFormat kSaveFormats[] = {
    {"JPG", "Save as &JPG", ".jpg", "JPG image (*.jpg)|*.jpg", kNeither, WriteJpeg,
     kJpegSide, kAnyBytes, 3, kAnyBytes, "jpg jpeg", 80, nullptr, 1},
    {"BMP", "Save as &BMP", ".bmp", "Bitmap (*.bmp)|*.bmp", kNeither, WriteBmp,
     kAnySide, kBmpDataBytes, 3, kAnyBytes, "bmp", 0, nullptr, 1},
    {"PNG", "Save as &PNG", ".png", "PNG image (*.png)|*.png", kAll, WritePng,
     kAnySide, kAnyBytes, 3, kPngRowBytes, "png", 0, nullptr, 10},
    {"TGA", "Save as &TGA", ".tga", "TGA image (*.tga)|*.tga", kAlpha, WriteTgaFile,
     kSixteenBitSide, kAnyBytes, 3, kAnyBytes, "tga", 0, nullptr, 13},
    {"TIF", "Save as T&IF", ".tif", "TIF image (*.tif)|*.tif", kAll, WriteTiff,
     kAnySide, kTiffDataBytes, 4, kAnyBytes, "tif tiff", 0, "deflate none", 7},
    {"GIF", "Save as &GIF", ".gif", "GIF image (*.gif)|*.gif", kNeither, WriteGifFile,
     kSixteenBitSide, kAnyBytes, 1, kAnyBytes, "gif", 0, nullptr, 14},
    {"EMF", "Save as &EMF", ".emf", "Enhanced Metafile (*.emf)|*.emf", kNeither, WriteEmfFile,
     kAnySide, kEmfDataBytes, 3, kAnyBytes, "emf", 0, nullptr, 7},
    {"WEBP", "Save as &WebP", ".webp", "WebP image (*.webp)|*.webp", kAlpha, WriteWebpFile,
     kWebpSide, kAnyBytes, 4, kAnyBytes, "webp", 0, nullptr, 41},
    {"EXR", "Save as E&XR", ".exr", "OpenEXR image (*.exr)|*.exr", kFloat, WriteExrFile,
     kAnySide, kAnyBytes, 12, kAnyBytes, "exr", 0, nullptr, 25},
    {"JXL", "Save as JX&L", ".jxl", "JPEG XL image (*.jxl)|*.jxl", kAll, WriteJxlFile,
     kJxlSide, kAnyBytes, 3, kAnyBytes, "jxl", 0, nullptr, 106},
    {"AVIF", "Save as A&VIF", ".avif", "AVIF image (*.avif)|*.avif", kAlpha, WriteAvifFile,
     kAvifSide, kAnyBytes, 3, kAnyBytes, "avif", 0, nullptr, 52},
};
constexpr const SaveFormat* kJpg = &kSaveFormats[0];
constexpr const SaveFormat* kBmp = &kSaveFormats[1];
constexpr const SaveFormat* kPng = &kSaveFormats[2];
constexpr const SaveFormat* kTga = &kSaveFormats[3];
constexpr const SaveFormat* kTif = &kSaveFormats[4];
constexpr const SaveFormat* kGif = &kSaveFormats[5];
constexpr const SaveFormat* kEmf = &kSaveFormats[6];
constexpr const SaveFormat* kWebp = &kSaveFormats[7];
constexpr const SaveFormat* kExr = &kSaveFormats[8];
constexpr const SaveFormat* kJxl = &kSaveFormats[9];
constexpr const SaveFormat* kAvif = &kSaveFormats[10];

// Formats with a signature first; those that need the suffix last, so a signature
// always wins. Columns: name, signature, completeness, the suffixes the open dialog
// offers, whether one of them must name the file, the open dialog's entry, Qt reader,
// GraphicsMagick coder, PCD resolution, own decoder, how a texture is saved.
constexpr PictureFormat kFormats[] = {
    {"JPEG", IsJpeg, JpegComplete, "jpg jpeg", false, "JPEG images", "jpeg", nullptr, 0, DecodeJpeg, kJpg},
    {"PNG", IsPng, nullptr, "png", false, "Portable network graphics", "png", nullptr, 0, DecodePng, kPng},
    {"BMP", IsBmp, BmpComplete, "bmp rle", false, "Bitmaps", nullptr, nullptr, 0, DecodeBmp, kBmp},
    {"GIF", IsGif, GifComplete, "gif", false, "GIF images", "gif", nullptr, 0, nullptr, kGif},
    {"TIFF", IsTiff, nullptr, "tif tiff", false, "TIFF images", nullptr, nullptr, 0, DecodeTiff, kTif},
    {"PCX", IsPcx, PcxComplete, "pcx", false, "ZSoft Paintbrush", nullptr, "PCX", 0, nullptr, nullptr},
    {"PCD", IsPcd, nullptr, "pcd", false, "Kodak Photo-CD", nullptr, "PCD", 3, nullptr, nullptr},
    {"WMF", IsWmf, nullptr, "wmf", false, "Metafiles", nullptr, "WMF", 0, nullptr, nullptr},
    {"EMF", IsEmf, nullptr, "emf", false, "Metafiles", nullptr, nullptr, 0, DecodeEmf, kEmf},
    {"WebP", IsWebp, nullptr, "webp", false, "WebP images", nullptr, nullptr, 0, DecodeWebp, kWebp},
    {"OpenEXR", IsExr, nullptr, "exr", false, "OpenEXR images", nullptr, nullptr, 0, DecodeExr, kExr},
    {"JPEG XL", IsJxl, nullptr, "jxl", false, "JPEG XL images", nullptr, "JXL", 0, nullptr, kJxl},
    {"AVIF", IsAvif, nullptr, "avif", false, "AVIF images", nullptr, "AVIF", 0, nullptr, kAvif},
    {"TGA", IsTga, nullptr, "tga targa", true, "Targa images", nullptr, nullptr, 0, DecodeTga, kTga},
    {"WBMP", IsWbmp, nullptr, "wbmp", true, "Bitmaps", "wbmp", nullptr, 0, nullptr, nullptr},
    {"DIB", IsPackedDib, nullptr, "dib", true, "Bitmaps", nullptr, nullptr, 0, DecodePackedDib, nullptr},
};

// The open dialog's first entry lists every suffix of the rows above in this order.
constexpr const char* kAllSupportedOrder = "bmp dib emf gif jpeg jpg pcd pcx png rle tga targa tif tiff wbmp wmf";

// Columns: the name users give it, the compression.
constexpr std::pair<const char*, Compression> kCompressions[] = {
    {"none", Compression::None},
    {"deflate", Compression::Deflate},
};

QStringList SuffixesOf(const PictureFormat& format) { return QString::fromLatin1(format.suffixes).split(' '); }

// Whether a word is one of a space-separated list of lower-case words, in any case.
bool Listed(QStringView word, const char* list)
{
    const QString lower = word.toString().toLower();
    return !lower.isEmpty() && QString::fromLatin1(list).split(' ').contains(lower);
}

} // namespace

QString JoinedWithOr(QStringList words)
{
    const QString last = words.isEmpty() ? QString() : words.takeLast();
    return words.isEmpty() ? last : words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

const PictureFormat* IdentifyPicture(QByteArrayView bytes, QStringView suffix)
{
    for (const PictureFormat& format : kFormats) {
        if ((!format.suffixRequired || Listed(suffix, format.suffixes)) && format.matches(bytes))
            return &format;
    }
    return nullptr;
}

const SaveFormat* FindSaveFormat(QStringView code)
{
    for (const SaveFormat& format : kSaveFormats) {
        if (code.compare(QLatin1StringView(format.code)) == 0)
            return &format;
    }
    return nullptr;
}

std::span<const SaveFormat> SaveFormats() { return kSaveFormats; }

namespace {

// The layout the format writes a picture of this held format in: the picture's own
// when the format keeps its depth and alpha, else 8 bits with alpha or without.
PixelLayout WrittenLayout(const SaveFormat& format, QImage::Format held)
{
    const LayoutFacts facts = FactsOf(LayoutOf(held).value_or(PixelLayout::Bgrx8));
    switch (format.keeps) {
    case Keeps::FloatAndAlpha: return LayoutOf(held).value_or(PixelLayout::Bgrx8);
    case Keeps::DepthAndAlpha:
        if (facts.real())
            return facts.hasAlpha() ? PixelLayout::Rgba16 : PixelLayout::Rgbx16;
        return LayoutOf(held).value_or(PixelLayout::Bgrx8);
    case Keeps::AlphaOnly: return facts.hasAlpha() ? PixelLayout::Bgra8 : PixelLayout::Bgrx8;
    case Keeps::Neither: return PixelLayout::Bgrx8;
    }
    return PixelLayout::Bgrx8;
}

// An 8-bit opaque pixel takes what the row says (a palette index, 24-bit RGB, or more
// where a writer pads); any other, its colour samples and alpha at their size.
int PixelBytes(const SaveFormat& format, QImage::Format held)
{
    const PixelLayout layout = WrittenLayout(format, held);
    if (layout == PixelLayout::Bgrx8)
        return format.pixelBytes;
    const LayoutFacts facts = FactsOf(layout);
    return (facts.colours() + (facts.hasAlpha() ? 1 : 0)) * facts.sampleBytes();
}

long long RowBytes(const SaveFormat& format, int width, QImage::Format held)
{
    return (static_cast<long long>(width) * PixelBytes(format, held) + 3) / 4 * 4;
}

bool SidesFit(const SaveFormat& format, int width, int height)
{
    return width <= format.maxSide && height <= format.maxSide;
}

bool Holds(const SaveFormat& format, int width, int height, QImage::Format held)
{
    const long long rowBytes = RowBytes(format, width, held);
    return SidesFit(format, width, height) && rowBytes <= format.maxRowBytes && rowBytes <= format.maxDataBytes / height;
}

} // namespace

QString SaveSizeRefusal(const SaveFormat& format, int width, int height, QImage::Format held)
{
    if (Holds(format, width, height, held))
        return {};
    const QString code = QLatin1StringView(format.code);
    const QString limit =
        !SidesFit(format, width, height)
            ? QStringLiteral("A %1 file holds at most %2 pixels a side").arg(code).arg(format.maxSide)
        : RowBytes(format, width, held) > format.maxRowBytes
            ? QStringLiteral("A %1 file holds at most %2 bytes a row, %3 a pixel")
                  .arg(code)
                  .arg(format.maxRowBytes)
                  .arg(PixelBytes(format, held))
            : QStringLiteral("A %1 file holds at most %2 bytes of pixels, %3 a pixel")
                  .arg(code)
                  .arg(format.maxDataBytes)
                  .arg(PixelBytes(format, held));
    QStringList others;
    for (const SaveFormat& other : kSaveFormats)
        if (Holds(other, width, height, held))
            others << QLatin1StringView(other.code);
    return QStringLiteral("%1; the texture is %2 x %3. Save it as %4.")
        .arg(limit)
        .arg(width)
        .arg(height)
        .arg(JoinedWithOr(others));
}

std::uint64_t SaveMemoryBytes(const SaveFormat& format, int width, int height, QImage::Format held,
                              bool fileInMemory)
{
    const PixelLayout written = WrittenLayout(format, held);
    const std::uint64_t copy = LayoutOf(held) == written ? 0 : FactsOf(written).pixelBytes();
    const std::uint64_t file = fileInMemory ? 2 * std::uint64_t(PixelBytes(format, held)) : 0;
    return std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) *
           (copy + std::uint64_t(format.encoderBytes) + file);
}

const SaveFormat* SaveFormatNamed(QStringView name)
{
    for (const SaveFormat& format : kSaveFormats) {
        if (Listed(name, format.names))
            return &format;
    }
    return nullptr;
}

QString SaveFormatNameList(bool (*keep)(const SaveFormat&))
{
    QStringList names;
    for (const SaveFormat& format : kSaveFormats) {
        if (!keep || keep(format))
            names << QString::fromLatin1(format.names).section(QLatin1Char(' '), 0, 0);
    }
    return JoinedWithOr(names);
}

std::optional<Compression> CompressionNamed(QStringView name)
{
    for (const auto& [text, compression] : kCompressions)
        if (name.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0)
            return compression;
    return std::nullopt;
}

const char* CompressionName(Compression compression)
{
    for (const auto& [text, value] : kCompressions)
        if (value == compression)
            return text;
    return kCompressions[0].first;
}

QString CompressionNameList(const SaveFormat* format)
{
    QStringList names;
    for (const auto& [text, compression] : kCompressions)
        if (!format || Offers(*format, compression))
            names << QLatin1StringView(text);
    return JoinedWithOr(names);
}

Compression DefaultCompression(const SaveFormat& format)
{
    if (!format.compressions)
        return Compression::None;
    return CompressionNamed(QString::fromLatin1(format.compressions).section(QLatin1Char(' '), 0, 0))
        .value_or(Compression::None);
}

bool Offers(const SaveFormat& format, Compression compression)
{
    return format.compressions && Listed(QString::fromLatin1(CompressionName(compression)), format.compressions);
}

// The first entry lists every suffix in the order of kAllSupportedOrder; then one entry
// per kind of file, in alphabetical order of their descriptions, each listing its
// suffixes shortest first ("*.jpg;*.jpeg"), and naming them in its description as well.
QString OpenFilter()
{
    QStringList all;
    const QStringList order = QString::fromLatin1(kAllSupportedOrder).split(QLatin1Char(' '));
    struct CaseInsensitive {
        bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
    };
    std::map<QString, QStringList, CaseInsensitive> kinds;
    for (const PictureFormat& format : kFormats) {
        for (const QString& suffix : SuffixesOf(format)) {
            all += QStringLiteral("*.") + suffix;
            kinds[QLatin1String(format.kind)] += QStringLiteral("*.") + suffix;
        }
    }
    // A suffix missing from the order would go last rather than be left out.
    const auto place = [&order](const QString& pattern) {
        const qsizetype at = order.indexOf(pattern.mid(2));
        return at < 0 ? order.size() : at;
    };
    std::stable_sort(all.begin(), all.end(), [&](const QString& a, const QString& b) { return place(a) < place(b); });
    QString filter = QStringLiteral("All supported formats|") + all.join(QLatin1Char(';')) + QLatin1Char('|');
    for (auto& [kind, patterns] : kinds) {
        std::sort(patterns.begin(), patterns.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        const QString list = patterns.join(QLatin1Char(';'));
        filter += kind + QStringLiteral(" (") + list + QStringLiteral(")|") + list + QStringLiteral(";|");
    }
    return filter;
}

} // namespace tess

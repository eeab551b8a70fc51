#include "imageio/formats/tiff_decoder.h"

#include "engine/loop_pool.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>
#include <QTransform>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {
namespace {

// libtiff reads through these from the bytes in memory.
struct Source {
    const QByteArray& bytes;
    toff_t at = 0;
};

tmsize_t ReadBytes(thandle_t h, void* into, tmsize_t size)
{
    auto* s = static_cast<Source*>(h);
    const toff_t left = toff_t(s->bytes.size()) - std::min<toff_t>(s->at, toff_t(s->bytes.size()));
    const tmsize_t n = tmsize_t(std::min<toff_t>(left, toff_t(size)));
    std::memcpy(into, s->bytes.constData() + s->at, size_t(n));
    s->at += toff_t(n);
    return n;
}
tmsize_t WriteBytes(thandle_t, void*, tmsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<Source*>(h);
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? toff_t(s->bytes.size()) : 0;
    s->at = base + offset;
    return s->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return toff_t(static_cast<Source*>(h)->bytes.size()); }

// The first error libtiff reports during one decode.
int CollectError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* error = static_cast<QString*>(user);
    if (error->isEmpty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        *error = QString::fromLocal8Bit(text);
    }
    return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Fields {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
};

// The tag's orientation applied to a picture whose rows are as the file stores them.
QImage Upright(const QImage& stored, std::uint16_t orientation)
{
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return stored.mirrored(true, false);
    case ORIENTATION_BOTRIGHT: return stored.mirrored(true, true);
    case ORIENTATION_BOTLEFT: return stored.mirrored(false, true);
    case ORIENTATION_LEFTTOP: return stored.transformed(quarter).mirrored(true, false);
    case ORIENTATION_RIGHTTOP: return stored.transformed(quarter);
    case ORIENTATION_RIGHTBOT: return stored.transformed(quarter).mirrored(false, true);
    case ORIENTATION_LEFTBOT: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

// Up to 8 bits a sample, any colour model, and LogLuv: libtiff's RGBA reader, rows as stored.
// Rows read between two questions to the stop check (loop_pool.h), at least.
constexpr std::uint32_t kBandRows = 64;

QImage ReadRgba(TIFF* tiff, const Fields& f, QString& error)
{
    char message[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message)) {
        error = QString::fromLocal8Bit(message);
        return {};
    }
    image.req_orientation = image.orientation; // rows as stored; turned afterwards
    QImage picture(int(f.width), int(f.height), QImage::Format_RGBA8888);
    // In bands of whole strips or tiles (each read once), asking the stop check between them.
    std::uint32_t stored = 0;
    if (!TIFFGetField(tiff, TIFFIsTiled(tiff) ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, &stored))
        stored = f.height;
    stored = std::clamp<std::uint32_t>(stored, 1, f.height);
    const std::uint32_t band = stored * ((kBandRows + stored - 1) / stored);
    bool read = !picture.isNull();
    for (std::uint32_t row = 0; read && row < f.height; row += band) {
        if (!RunGoesOn()) {
            read = false;
            break;
        }
        image.row_offset = int(row);
        read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(picture.scanLine(int(row))), f.width,
                                std::min(band, f.height - row));
    }
    TIFFRGBAImageEnd(&image);
    if (!read)
        return {};
    // The raster holds A B G R from the high byte down, which is RGBA8888 in memory on
    // a little-endian machine only.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        picture = picture.rgbSwapped();
    // The reader premultiplies unassociated alpha as well.
    if (image.alpha != 0)
        picture.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
    return picture;
}

// One sample widened to 16 bits.
class SampleReader {
public:
    explicit SampleReader(const Fields& f) : f_(f), top_(std::ldexp(1.0, f.bits) - 1) {}

    std::uint16_t operator()(const std::uint8_t* row, std::uint64_t index) const
    {
        if (f_.format == SAMPLEFORMAT_IEEEFP) {
            double v = 0;
            if (f_.bits == 16) {
                qfloat16 h;
                std::memcpy(&h, row + index * 2, 2);
                v = double(float(h));
            } else if (f_.bits == 32) {
                float x;
                std::memcpy(&x, row + index * 4, 4);
                v = x;
            } else {
                std::memcpy(&v, row + index * 8, 8);
            }
            return std::uint16_t(std::lrint(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 65535));
        }
        std::uint64_t raw = 0;
        switch (f_.bits) { // whole bytes come in the machine's order, the rest as bits
        case 16: { std::uint16_t x; std::memcpy(&x, row + index * 2, 2); raw = x; break; }
        case 32: { std::uint32_t x; std::memcpy(&x, row + index * 4, 4); raw = x; break; }
        default:
            for (std::uint64_t bit = index * f_.bits, end = bit + f_.bits; bit < end; ++bit)
                raw = raw << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
        }
        if (f_.format == SAMPLEFORMAT_INT) // two's complement: the lowest value is black
            raw ^= std::uint64_t(1) << (f_.bits - 1);
        if (f_.bits == 16)
            return std::uint16_t(raw);
        return std::uint16_t(std::lrint(double(raw) * 65535 / top_));
    }

private:
    const Fields& f_;
    double top_;
};

// The samples of one plane (all of them when interleaved), rows top to bottom as stored.
bool ReadPlane(TIFF* tiff, const Fields& f, std::uint16_t plane, std::uint64_t rowBytes, std::vector<std::uint8_t>& out)
{
    out.assign(rowBytes * f.height, 0);
    if (TIFFIsTiled(tiff)) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tiff);
        if (tw == 0 || th == 0 || tileSize <= 0)
            return false;
        const std::uint64_t tileRow = std::uint64_t(tileSize) / th;
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileSize));
        for (std::uint32_t y = 0; y < f.height; y += th)
            for (std::uint32_t x = 0; x < f.width; x += tw) {
                if (!RunGoesOn())
                    return false;
                if (TIFFReadTile(tiff, tile.data(), x, y, 0, plane) < 0)
                    return false;
                const std::uint64_t from = std::uint64_t(x) * rowBytes / f.width; // tiles start on whole bytes
                const std::uint64_t length = std::min(tileRow, rowBytes - from);
                for (std::uint32_t r = 0; r < th && y + r < f.height; ++r)
                    std::memcpy(out.data() + (y + r) * rowBytes + from, tile.data() + r * tileRow, length);
            }
        return true;
    }
    std::uint32_t rowsPerStrip = f.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, f.height);
    const std::uint32_t strips = (f.height + rowsPerStrip - 1) / rowsPerStrip;
    for (std::uint32_t s = 0; s < strips; ++s) {
        if (!RunGoesOn())
            return false;
        const std::uint64_t at = std::uint64_t(s) * rowsPerStrip * rowBytes;
        const tmsize_t want = tmsize_t(std::min<std::uint64_t>(rowsPerStrip * rowBytes, out.size() - at));
        if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, s * rowsPerStrip, plane), out.data() + at, want) < 0)
            return false;
    }
    return true;
}

// Grey or RGB of wide or floating-point samples, with an optional alpha sample.
QImage ReadWide(TIFF* tiff, const Fields& f, QString& error)
{
    const int colours = f.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (f.samples < colours) {
        error = QStringLiteral("the file has fewer samples than its colour model needs");
        return {};
    }
    const bool alpha = f.samples > colours && f.extraCount > 0 &&
                       (f.extra[0] == EXTRASAMPLE_ASSOCALPHA || f.extra[0] == EXTRASAMPLE_UNASSALPHA);
    const bool planar = f.planar == PLANARCONFIG_SEPARATE;
    const std::uint64_t perPixel = planar ? 1 : f.samples;
    const std::uint64_t rowBytes = (std::uint64_t(f.width) * perPixel * f.bits + 7) / 8;
    const bool greyOnly = colours == 1 && !alpha;
    const int lanes = greyOnly ? 1 : 4;
    QImage picture(int(f.width), int(f.height),
                   greyOnly ? QImage::Format_Grayscale16
                   : alpha && f.extra[0] == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_RGBA64_Premultiplied
                                                                   : QImage::Format_RGBA64);
    if (picture.isNull())
        return {};
    const SampleReader sample(f);
    const int used = colours + (alpha ? 1 : 0);
    std::vector<std::uint8_t> data;
    // Interleaved: one pass over all samples; planar: one pass a sample.
    for (int channel = 0; channel < (planar ? used : 1); ++channel) {
        if (!ReadPlane(tiff, f, std::uint16_t(channel), rowBytes, data))
            return {};
        const int first = planar ? channel : 0, last = planar ? channel + 1 : used;
        for (std::uint32_t y = 0; y < f.height; ++y) {
            if (!RunGoesOn())
                return {};
            const std::uint8_t* row = data.data() + y * rowBytes;
            auto* out = reinterpret_cast<std::uint16_t*>(picture.scanLine(int(y)));
            for (std::uint32_t x = 0; x < f.width; ++x) {
                std::uint16_t* pixel = out + lanes * x;
                for (int c = first; c < last; ++c) {
                    const std::uint16_t v = sample(row, planar ? x : std::uint64_t(x) * f.samples + c);
                    const std::uint16_t grey = f.photometric == PHOTOMETRIC_MINISWHITE ? std::uint16_t(65535 - v) : v;
                    if (c == colours)
                        pixel[3] = v;
                    else if (colours == 3)
                        pixel[c] = v;
                    else if (greyOnly)
                        pixel[0] = grey;
                    else
                        pixel[0] = pixel[1] = pixel[2] = grey;
                }
                if (!alpha && !greyOnly)
                    pixel[3] = 65535;
            }
        }
    }
    return picture;
}

// LogLuv and LogL pictures store high-range light in 16 or 32 bits; libtiff's RGBA
// reader maps it to 8-bit RGB itself.
bool Wide(const Fields& f)
{
    if (f.photometric == PHOTOMETRIC_LOGLUV || f.photometric == PHOTOMETRIC_LOGL)
        return false;
    return f.bits > 8 || f.format == SAMPLEFORMAT_IEEEFP;
}

// 8-bit grey or RGB with unassociated alpha: libtiff's RGBA reader would premultiply it
// in 8 bits, which loses colour where alpha is low, so it is read sample by sample and
// brought back to 8 bits exactly (every sample read is v x 257).
bool EightBitStraightAlpha(const Fields& f)
{
    const int colours = f.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    return f.bits == 8 && f.format == SAMPLEFORMAT_UINT &&
           (f.photometric == PHOTOMETRIC_RGB || f.photometric == PHOTOMETRIC_MINISBLACK ||
            f.photometric == PHOTOMETRIC_MINISWHITE) &&
           f.samples > colours && f.extraCount > 0 && f.extra[0] == EXTRASAMPLE_UNASSALPHA;
}

} // namespace

PictureResult DecodeTiff(const QByteArray& bytes, Colours colours)
{
    Source source{bytes};
    QString error;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, CollectError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpenExt("memory", "rm", &source, ReadBytes, WriteBytes, Seek, Close, Size, nullptr, nullptr,
                          options),
        TIFFClose);
    TIFFOpenOptionsFree(options);
    const auto failure = [&error](const QString& what) {
        return Failure{QStringLiteral("The TIFF picture cannot be decoded: %1.")
                                  .arg(error.isEmpty() ? what : error)};
    };
    if (!tiff)
        return failure(QStringLiteral("its header cannot be read"));
    // libtiff reports a tag it cannot read as an error and goes on without it; only an
    // error while the pixels are read leaves the picture short.
    error.clear();
    Fields f;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &f.height);
    if (QString refusal = SizeRefusal(f.width, f.height); !refusal.isEmpty())
        return Failure{refusal};
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &f.format);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &f.orientation);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &f.extraCount, &f.extra);

    QImage stored;
    if (EightBitStraightAlpha(f)) {
        stored = ReadWide(tiff.get(), f, error);
        stored.convertTo(QImage::Format_RGBA8888);
    } else if (!Wide(f)) {
        stored = ReadRgba(tiff.get(), f, error);
    } else {
        const bool model = f.photometric == PHOTOMETRIC_MINISBLACK || f.photometric == PHOTOMETRIC_MINISWHITE ||
                           f.photometric == PHOTOMETRIC_RGB;
        const bool sampleKind = (f.format == SAMPLEFORMAT_IEEEFP && (f.bits == 16 || f.bits == 32 || f.bits == 64)) ||
                                ((f.format == SAMPLEFORMAT_UINT || f.format == SAMPLEFORMAT_INT) && f.bits <= 32);
        if (!model || !sampleKind)
            return failure(QStringLiteral("%1-bit samples of this kind cannot be shown").arg(f.bits));
        stored = ReadWide(tiff.get(), f, error);
    }
    if (!RunGoesOn())
        return DecodeStopped();
    if (stored.isNull() || !error.isEmpty()) // a strip or tile that failed leaves a hole
        return failure(QStringLiteral("its pixel data is damaged"));
    std::uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
        stored.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), qsizetype(profileSize))));
    return AsViewersShow(Upright(stored, f.orientation), colours);
}

} // namespace tess

#include "imageio/viewer_colours.h"

#include "imageio/eight_bit_copy.h"

#include "engine/loop_pool.h"
#include "imageio/libraries/lcms_handles.h"

#include <QColorSpace>
#include <QColorTransform>

#include <algorithm>
#include <cstring>

namespace tess {
namespace {

bool WideChannels(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
        return true;
    default:
        return false;
    }
}

// Whether every pixel of an RGBA64 or ARGB32 picture has the top alpha value.
bool EveryPixelOpaque(const QImage& picture)
{
    const bool wide = picture.format() == QImage::Format_RGBA64;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        if (wide) {
            const auto* row = reinterpret_cast<const quint16*>(line);
            for (int x = 0; x < picture.width(); ++x)
                if (row[4 * x + 3] != 0xFFFF)
                    return false;
        } else {
            const auto* row = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(row[x]) != 0xFF)
                    return false;
        }
    }
    return true;
}

// An opaque RGBA64 picture as Grayscale16 when its three channels agree within one
// level at every pixel (a profile's conversion of a grey picture may leave them that far
// apart), each pixel the nearest whole number to their mean (no halves: thirds only);
// a null picture when some pixel has colour, or memory is short.
QImage AsGrey(const QImage& rgba64)
{
    QImage grey(rgba64.size(), QImage::Format_Grayscale16);
    if (grey.isNull())
        return grey;
    for (int y = 0; y < rgba64.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(rgba64.constScanLine(y));
        auto* out = reinterpret_cast<quint16*>(grey.scanLine(y));
        for (int x = 0; x < rgba64.width(); ++x, in += 4) {
            const auto [low, high] = std::minmax({in[0], in[1], in[2]});
            if (high - low > 1)
                return {};
            out[x] = quint16((unsigned(in[0]) + in[1] + in[2] + 1) / 3);
        }
    }
    grey.setColorSpace(rgba64.colorSpace());
    return grey;
}

// Rows converted a band at a time, so that a stop (loop_pool.h) is heard within a
// fraction of a big picture's conversion: each pixel is converted on its own, so the
// bands give the bytes the whole picture would. False when told to stop.
constexpr qint64 kBandPixels = qint64(1) << 20;

template <typename ConvertRows>
bool InBands(const QImage& picture, ConvertRows convertRows)
{
    const int rows = int(std::clamp<qint64>(kBandPixels / std::max(picture.width(), 1), 1, picture.height()));
    for (int top = 0; top < picture.height(); top += rows) {
        if (!RunGoesOn())
            return false;
        convertRows(top, std::min(rows, picture.height() - top));
    }
    return true;
}

// Qt's conversion to sRGB of a straight RGBA64 picture in place.
bool ConvertToSrgb(QImage& rgba64)
{
    const QColorTransform transform = rgba64.colorSpace().transformationToColorSpace(QColorSpace::SRgb);
    return InBands(rgba64, [&](int top, int count) {
        // A band over the picture's own rows: the transform writes into them.
        QImage band(rgba64.scanLine(top), rgba64.width(), count, rgba64.bytesPerLine(), rgba64.format());
        band.applyColorTransform(transform);
    });
}

// An RGB profile Qt's colour spaces do not read (one made of lookup tables), applied by
// LittleCMS to 16-bit straight RGBA in place, with the profile's perceptual intent. A
// profile LittleCMS cannot read either, or of another colour model (a CMYK picture's
// profile, whose samples Qt has already made RGB), leaves the picture as it is, as
// viewers do. False when told to stop.
bool ApplyProfile(QImage& rgba64, const QByteArray& icc)
{
    const LcmsProfile source = OpenProfile(icc.constData(), cmsUInt32Number(icc.size()));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return true;
    const LcmsTransform transform =
        MakeTransform(source, TYPE_RGBA_16, SrgbProfile(), TYPE_RGBA_16, cmsFLAGS_COPY_ALPHA);
    if (!transform)
        return true;
    return InBands(rgba64, [&](int top, int count) {
        for (int y = top; y < top + count; ++y) {
            void* row = rgba64.scanLine(y);
            cmsDoTransform(transform.get(), row, row, cmsUInt32Number(rgba64.width()));
        }
    });
}

// A 32-bit picture brought to another 32-bit format in place, a band of rows at a time
// (each band the bytes the whole picture's conversion gives it). False when told to stop.
bool ConvertInPlace(QImage& picture, QImage::Format format)
{
    const bool converted = InBands(picture, [&](int top, int count) {
        const QImage band(picture.constScanLine(top), picture.width(), count, picture.bytesPerLine(),
                          picture.format());
        const QImage done = band.convertToFormat(format);
        for (int y = 0; y < count; ++y)
            std::memcpy(picture.scanLine(top + y), done.constScanLine(y), std::size_t(picture.width()) * 4);
    });
    picture.reinterpretAsFormat(format);
    return converted;
}

// An 8-bit picture that needs no conversion: straight ARGB32 when some pixel is not
// wholly opaque, else RGB32 with the same colour bytes.
PictureResult EightBitAsHeld(QImage decoded)
{
    const QImage::Format format = decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (decoded.depth() == 32) {
        if (decoded.format() != format && !ConvertInPlace(decoded, format))
            return DecodeStopped();
    } else {
        decoded.convertTo(format);
    }
    if (format == QImage::Format_ARGB32 && !decoded.isNull() && EveryPixelOpaque(decoded))
        decoded.reinterpretAsFormat(QImage::Format_RGB32);
    return decoded;
}

PictureResult Held(QImage decoded)
{
    if (decoded.isNull())
        return decoded;
    const QColorSpace space = decoded.colorSpace();
    const bool convert = space.isValid() && space != QColorSpace(QColorSpace::SRgb);
    // Qt keeps the bytes of a profile it cannot read.
    const QByteArray unread = space.isValid() ? QByteArray() : space.iccProfile();
    const bool wide = WideChannels(decoded.format());
    if (!convert && unread.isEmpty()) {
        if (!wide)
            return EightBitAsHeld(std::move(decoded));
        // Held formats already, kept without a copy.
        if (decoded.format() == QImage::Format_Grayscale16 || decoded.format() == QImage::Format_RGBX64)
            return decoded;
        if (decoded.format() == QImage::Format_RGBA64) {
            if (EveryPixelOpaque(decoded))
                decoded.reinterpretAsFormat(QImage::Format_RGBX64);
            return decoded;
        }
    }
    const bool grey = decoded.format() == QImage::Format_Grayscale16;
    decoded.convertTo(QImage::Format_RGBA64); // straight: a premultiplied picture is divided here
    if (decoded.isNull())
        return decoded;
    if (!(convert ? ConvertToSrgb(decoded) : unread.isEmpty() || ApplyProfile(decoded, unread)))
        return DecodeStopped();
    decoded.setColorSpace(QColorSpace::SRgb); // what the pixels now are, or are shown as
    const bool alpha = !EveryPixelOpaque(decoded);
    if (!wide) {
        // Back to the 8 bits it came with, transparency kept when there is some.
        if (!alpha)
            decoded.reinterpretAsFormat(QImage::Format_RGBX64);
        return EightBitCopy(decoded, Keeps::AlphaOnly);
    }
    if (alpha)
        return decoded;
    if (grey)
        if (QImage held = AsGrey(decoded); !held.isNull())
            return held;
    decoded.reinterpretAsFormat(QImage::Format_RGBX64); // every alpha sample is already the top value
    return decoded;
}

} // namespace

PictureResult AsViewersShow(QImage decoded, Colours colours)
{
    if (colours == Colours::Stored)
        decoded.setColorSpace(QColorSpace());
    PictureResult held = Held(std::move(decoded));
    if (held && held.value.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    return held;
}

} // namespace tess

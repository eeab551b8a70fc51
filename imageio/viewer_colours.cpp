#include "imageio/viewer_colours.h"

#include "imageio/libraries/lcms_handles.h"

#include <QColorSpace>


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

// 16-bit channels, straight (not premultiplied) alpha, into a new RGB32 picture.
QImage FromSixteenBit(const QImage& wide)
{
    QImage out(wide.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < wide.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(wide.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < wide.width(); ++x, in += 4) {
            const unsigned a = EightBit(in[3]);
            row[x] = qRgb(int(OverWhite(EightBit(in[0]), a)), int(OverWhite(EightBit(in[1]), a)),
                          int(OverWhite(EightBit(in[2]), a)));
        }
    }
    return out;
}

// Straight 8-bit ARGB, composited in place.
QImage FromEightBitAlpha(QImage argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x];
            const unsigned a = unsigned(qAlpha(p));
            row[x] = qRgb(int(OverWhite(unsigned(qRed(p)), a)), int(OverWhite(unsigned(qGreen(p)), a)),
                          int(OverWhite(unsigned(qBlue(p)), a)));
        }
    }
    argb.reinterpretAsFormat(QImage::Format_RGB32);
    return argb;
}

// An RGB profile Qt's colour spaces do not read (one made of lookup tables), applied by
// LittleCMS to 16-bit straight RGBA in place, with the profile's perceptual intent. A
// profile LittleCMS cannot read either, or of another colour model (a CMYK picture's
// profile, whose samples Qt has already made RGB), leaves the picture as it is, as
// viewers do.
void ApplyProfile(QImage& rgba64, const QByteArray& icc)
{
    const LcmsProfile source = OpenProfile(icc.constData(), cmsUInt32Number(icc.size()));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return;
    const LcmsTransform transform =
        MakeTransform(source, TYPE_RGBA_16, SrgbProfile(), TYPE_RGBA_16, cmsFLAGS_COPY_ALPHA);
    if (!transform)
        return;
    for (int y = 0; y < rgba64.height(); ++y) {
        void* row = rgba64.scanLine(y);
        cmsDoTransform(transform.get(), row, row, cmsUInt32Number(rgba64.width()));
    }
}

} // namespace

QImage AsViewersShow(QImage decoded)
{
    if (decoded.isNull())
        return decoded;
    const QColorSpace space = decoded.colorSpace();
    const bool convert = space.isValid() && space != QColorSpace(QColorSpace::SRgb);
    // Qt keeps the bytes of a profile it cannot read.
    const QByteArray unread = space.isValid() ? QByteArray() : space.iccProfile();
    const bool wide = WideChannels(decoded.format());
    if (convert || wide || !unread.isEmpty()) {
        // The profile's conversion runs on 16-bit channels, so that it adds no rounding
        // of its own before the one to 8 bits.
        decoded.convertTo(QImage::Format_RGBA64);
        if (decoded.isNull())
            return decoded;
        if (convert)
            decoded.convertToColorSpace(QColorSpace::SRgb);
        else if (!unread.isEmpty())
            ApplyProfile(decoded, unread);
        return FromSixteenBit(decoded);
    }
    if (decoded.hasAlphaChannel()) {
        decoded.convertTo(QImage::Format_ARGB32);
        return decoded.isNull() ? decoded : FromEightBitAlpha(std::move(decoded));
    }
    return decoded.convertToFormat(QImage::Format_RGB32);
}

} // namespace tess

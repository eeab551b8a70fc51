#include "imageio/eight_bit_copy.h"

#include "imageio/run/picture_views.h"

#include <QColorSpace>

#include <cstdint>

namespace tess {
namespace {

static_assert(EightBit(128) == 0 && EightBit(129) == 1 && EightBit(65535) == 255);
static_assert(OverWhite(0, 0) == 255 && OverWhite(0, 128) == 127 && OverWhite(200, 255) == 200);

// A picture in no held format, in the held format of its depth and alpha.
QImage AsHeld(const QImage& picture)
{
    const bool deep = picture.depth() > 32 || picture.format() == QImage::Format_Grayscale16;
    const bool alpha = picture.hasAlphaChannel();
    return picture.convertToFormat(deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                        : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
}

// One pixel's straight 8-bit red, green, blue and alpha, from the layout's samples.
struct Rgba8 {
    unsigned r, g, b, a;
};

template <PixelLayout L>
Rgba8 Read(const std::uint8_t* pixel)
{
    constexpr LayoutFacts f = FactsOf(L);
    if constexpr (f.type == SampleType::Unsigned8) {
        return {pixel[f.red], pixel[f.green], pixel[f.blue], f.alpha < 0 ? 255u : pixel[f.alpha]};
    } else if constexpr (f.real()) {
        const auto* s = reinterpret_cast<const float*>(pixel);
        return {FromFloat(s[f.red], 255), FromFloat(s[f.green], 255), FromFloat(s[f.blue], 255),
                f.alpha < 0 ? 255u : FromFloat(s[f.alpha], 255)};
    } else {
        const auto* s = reinterpret_cast<const std::uint16_t*>(pixel);
        return {EightBit(s[f.red]), EightBit(s[f.green]), EightBit(s[f.blue]), f.alpha < 0 ? 255u : EightBit(s[f.alpha])};
    }
}

// Every pixel of `in` to `out` (RGB32 or ARGB32), composited over white when `out` has
// no alpha.
template <PixelLayout L>
void Convert(ConstPictureView in, QImage& out)
{
    const bool opaque = !out.hasAlphaChannel();
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* pixel = in.row(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width; ++x, pixel += FactsOf(L).pixelBytes()) {
            const Rgba8 p = Read<L>(pixel);
            row[x] = opaque ? qRgb(int(OverWhite(p.r, p.a)), int(OverWhite(p.g, p.a)), int(OverWhite(p.b, p.a)))
                            : qRgba(int(p.r), int(p.g), int(p.b), int(p.a));
        }
    }
}

using Converter = void (*)(ConstPictureView, QImage&);

struct LayoutRow {
    PixelLayout layout;
    Converter convert;
};

constexpr LayoutRow kConverters[] = {
    {PixelLayout::Bgrx8, Convert<PixelLayout::Bgrx8>},   {PixelLayout::Bgra8, Convert<PixelLayout::Bgra8>},
    {PixelLayout::Rgbx16, Convert<PixelLayout::Rgbx16>}, {PixelLayout::Rgba16, Convert<PixelLayout::Rgba16>},
    {PixelLayout::Grey16, Convert<PixelLayout::Grey16>}, {PixelLayout::Rgbx32F, Convert<PixelLayout::Rgbx32F>},
    {PixelLayout::Rgba32F, Convert<PixelLayout::Rgba32F>},
};

// A float picture at 16 bits a sample, alpha kept where it has it.
QImage SixteenBitCopy(const QImage& picture)
{
    const bool alpha = picture.hasAlphaChannel();
    QImage out(picture.size(), alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    if (out.isNull())
        return out;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const float*>(picture.constScanLine(y));
        auto* row = reinterpret_cast<quint16*>(out.scanLine(y));
        for (int i = 0; i < 4 * picture.width(); ++i)
            row[i] = quint16(!alpha && i % 4 == 3 ? 65535 : FromFloat(in[i], 65535));
    }
    return out;
}

} // namespace

QImage EightBitCopy(const QImage& picture, Keeps keeps)
{
    if (picture.isNull())
        return picture;
    const std::optional<PixelLayout> layout = LayoutOf(picture.format());
    if (!layout) {
        const QImage held = AsHeld(picture);
        return held.isNull() ? held : EightBitCopy(held, keeps);
    }
    const LayoutFacts facts = FactsOf(*layout);
    const bool keepAlpha = keeps != Keeps::Neither && facts.hasAlpha();
    if (keeps == Keeps::FloatAndAlpha || (keeps == Keeps::DepthAndAlpha && !facts.real()) ||
        (facts.type == SampleType::Unsigned8 && (keepAlpha || !facts.hasAlpha())))
        return picture;
    QImage out = keeps == Keeps::DepthAndAlpha
                     ? SixteenBitCopy(picture)
                     : QImage(picture.size(), keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(picture.dotsPerMeterX());
    out.setDotsPerMeterY(picture.dotsPerMeterY());
    out.setColorSpace(picture.colorSpace());
    if (keeps == Keeps::DepthAndAlpha)
        return out;
    for (const LayoutRow& row : kConverters)
        if (row.layout == *layout)
            row.convert(viewOf(picture), out);
    return out;
}

} // namespace tess

#pragma once
// The engine's views of a picture the program holds (one of the held formats of
// picture_result.h, rows top-down). A view borrows the picture's memory: it is valid
// while the picture lives and is not resized. The writable view detaches a shared
// picture first.
#include "engine/picture_view.h"

#include <QImage>
#include <optional>

namespace tess {

// The engine's layout of a held format; none for any other format.
inline std::optional<PixelLayout> LayoutOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32: return PixelLayout::Bgrx8;
    case QImage::Format_ARGB32: return PixelLayout::Bgra8;
    case QImage::Format_RGBX64: return PixelLayout::Rgbx16;
    case QImage::Format_RGBA64: return PixelLayout::Rgba16;
    case QImage::Format_Grayscale16: return PixelLayout::Grey16;
    case QImage::Format_RGBX32FPx4: return PixelLayout::Rgbx32F;
    case QImage::Format_RGBA32FPx4: return PixelLayout::Rgba32F;
    default: return std::nullopt;
    }
}

inline ConstPictureView viewOf(const QImage& picture)
{
    return {picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
            LayoutOf(picture.format()).value_or(PixelLayout::Bgrx8)};
}

inline PictureView viewOf(QImage& picture)
{
    return {picture.bits(), picture.width(), picture.height(), picture.bytesPerLine(),
            LayoutOf(picture.format()).value_or(PixelLayout::Bgrx8)};
}

} // namespace tess

#pragma once
// The engine's views of a picture the program holds (Format_RGB32: blue, green, red,
// 0xFF per pixel, rows top-down). A view borrows the picture's memory: it is valid while
// the picture lives and is not resized. The writable view detaches a shared picture first.
#include "engine/bgrx_views.h"

#include <QImage>

namespace tess {

inline ConstTopDownBgrxView viewOf(const QImage& picture)
{
    return {picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine()};
}

inline TopDownBgrxView viewOf(QImage& picture)
{
    return {picture.bits(), picture.width(), picture.height(), picture.bytesPerLine()};
}

} // namespace tess

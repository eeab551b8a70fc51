#pragma once
// How a held picture (picture_result.h) is put on the screen.
//
// ShownPicture. Input: a picture in any format. Output: a picture the painter draws
// without converting it on every paint: an opaque 8-bit picture as it is (shared, no
// copy), a transparent one premultiplied, a 16-bit one brought to 8 bits (the screen
// has no more). A null picture when there is no memory for the copy; the caller then
// paints the held picture itself, slower.
//
// PaintChecker fills `area` with the grey checkerboard that transparency is shown over,
// squares of kCheckerPixels screen pixels counted from `origin`, so that the squares
// stay put on the picture while only a part of it is repainted.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

namespace tess {

constexpr int kCheckerPixels = 8;

QImage ShownPicture(const QImage& held);
void PaintChecker(QPainter& painter, const QRect& area, QPoint origin);

} // namespace tess

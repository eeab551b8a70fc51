#pragma once
// How a held picture (picture_result.h) is put on the screen.
//
// ShownPicture. Input: a picture in any format. Output: a picture the painter draws
// without converting it on every paint: an opaque 8-bit picture as it is (shared, no
// copy), a transparent one premultiplied, a 16-bit one brought to 8 bits (the screen
// has no more). A null picture when there is no memory for the copy; the caller then
// paints the held picture itself, slower.
//
// PaintTiled paints `picture` (its ShownPicture, or the held one) laid edge to edge:
// the top left of tile (0, 0) at `tiling.origin`, `tiling.tiles` copies across and
// down (kEndless: without end every way), each picture pixel `tiling.zoom` screen
// pixels wide. It paints only the part of `area` that the tiles cover, and of the
// picture only what meets it, so a tiling costs no memory beyond the picture. At
// 100 % the painter's pixel (X, Y) shows the picture pixel ((X - origin.x) mod width,
// (Y - origin.y) mod height); zoomed out it is smoothed (a counted tiling within each
// tile), zoomed in each picture pixel is a square. Transparency shows over the grey
// checkerboard, in squares of kCheckerPixels screen pixels counted from the origin, so
// that the squares stay put on the picture while only a part of it is repainted or the
// tiling pans.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

namespace tess {

constexpr int kCheckerPixels = 8;
constexpr int kEndless = 0;

struct Tiling {
    QPoint origin;
    int tiles = 1;
    double zoom = 1;
};

QImage ShownPicture(const QImage& held);
void PaintTiled(QPainter& painter, const QRect& area, const QImage& picture, const Tiling& tiling);

} // namespace tess

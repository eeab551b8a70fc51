#include "ui/forms/shown_picture.h"

#include <QBrush>
#include <cmath>

namespace tess {
namespace {

// The picture pixels that `area` shows, widened to whole pixels; `area` lies within the
// tiles.
QRect PicturePart(const QRect& area, const Tiling& tiling)
{
    const QRectF wanted(QPointF(area.topLeft() - tiling.origin) / tiling.zoom, QSizeF(area.size()) / tiling.zoom);
    return wanted.toAlignedRect();
}

// The part of `area` the tiles cover: all of it when endless.
QRect Covered(const QRect& area, const QImage& picture, const Tiling& tiling)
{
    if (tiling.tiles == kEndless)
        return area;
    const QSizeF size = QSizeF(picture.size()) * tiling.tiles * tiling.zoom;
    return area & QRect(tiling.origin, QSize(int(std::nearbyint(size.width())), int(std::nearbyint(size.height()))));
}

void PaintChecker(QPainter& painter, const QRect& area, QPoint origin)
{
    // Two squares each way, light and lighter grey, as image editors show clear pixels.
    // An image, not a pixmap: it may outlive the application at exit.
    static const QImage tile = [] {
        QImage squares(2 * kCheckerPixels, 2 * kCheckerPixels, QImage::Format_RGB32);
        squares.fill(QColor(0xFF, 0xFF, 0xFF));
        QPainter p(&squares);
        const QColor grey(0xCC, 0xCC, 0xCC);
        p.fillRect(0, 0, kCheckerPixels, kCheckerPixels, grey);
        p.fillRect(kCheckerPixels, kCheckerPixels, kCheckerPixels, kCheckerPixels, grey);
        return squares;
    }();
    QBrush brush(tile);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    painter.fillRect(area, brush);
}

// Without end the picture is a brush: one pass for any number of tiles, however small
// the picture, drawn from the picture itself.
void FillTiles(QPainter& painter, const QRect& area, const QImage& picture, const Tiling& tiling)
{
    QBrush brush(picture);
    brush.setTransform(QTransform::fromScale(tiling.zoom, tiling.zoom) *
                       QTransform::fromTranslate(tiling.origin.x(), tiling.origin.y()));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, tiling.zoom < 1);
    painter.fillRect(area, brush);
    painter.restore();
}

// A counted tiling draws each tile that meets the area on its own: at 100 % a plain
// copy, the fastest there is, and zoomed the smoothing stays within each tile.
void DrawTiles(QPainter& painter, const QRect& area, const QImage& picture, const Tiling& tiling)
{
    painter.save();
    painter.setClipRect(area);
    painter.translate(tiling.origin);
    painter.scale(tiling.zoom, tiling.zoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, tiling.zoom < 1);
    const QRect needed = PicturePart(area, tiling);
    const int w = picture.width(), h = picture.height();
    for (int ty = needed.top() / h; ty * h <= needed.bottom() && ty < tiling.tiles; ++ty)
        for (int tx = needed.left() / w; tx * w <= needed.right() && tx < tiling.tiles; ++tx) {
            const QRect tile(tx * w, ty * h, w, h);
            const QRect part = tile & needed;
            painter.drawImage(part.topLeft(), picture, part.translated(-tile.topLeft()));
        }
    painter.restore();
}

} // namespace

QImage ShownPicture(const QImage& held)
{
    if (held.isNull() || held.format() == QImage::Format_RGB32)
        return held;
    return held.convertToFormat(held.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void PaintTiled(QPainter& painter, const QRect& area, const QImage& picture, const Tiling& tiling)
{
    if (picture.isNull())
        return;
    const QRect covered = Covered(area, picture, tiling);
    if (covered.isEmpty())
        return;
    if (picture.hasAlphaChannel())
        PaintChecker(painter, covered, tiling.origin);
    if (tiling.tiles == kEndless)
        FillTiles(painter, covered, picture, tiling);
    else
        DrawTiles(painter, covered, picture, tiling);
}

} // namespace tess

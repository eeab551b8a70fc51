#include "ui/forms/shown_picture.h"

#include <QBrush>

namespace tess {

QImage ShownPicture(const QImage& held)
{
    if (held.isNull() || held.format() == QImage::Format_RGB32)
        return held;
    return held.convertToFormat(held.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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

} // namespace tess

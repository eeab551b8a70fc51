#include "ui/tiled_view.h"

#include "ui/forms/shown_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace tess {
namespace {

constexpr int kWheelStepPixels = 48; // one notch, as in the panes

// a mod n, never negative.
int Wrap(int a, int n) { return n > 0 ? ((a % n) + n) % n : 0; }

// The pointer's pixel, halves to the even one (a scaled screen gives fractions).
QPoint PixelAt(QPointF position)
{
    return {int(std::nearbyint(position.x())), int(std::nearbyint(position.y()))};
}

} // namespace

TiledView::TiledView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::SizeAllCursor);
}

void TiledView::setPicture(const QImage& shown)
{
    shown_ = shown; // the pan stays, wrapped as it is painted
    update();
}

void TiledView::setHalfOffset(bool on)
{
    halfOffset_ = on;
    update();
}

void TiledView::setBoundaryLines(bool on)
{
    boundaryLines_ = on;
    update();
}

QPoint TiledView::origin() const
{
    const QPoint half = halfOffset_ ? QPoint(shown_.width() / 2, shown_.height() / 2) : QPoint();
    // The pan is kept within the tile it was made on; another picture wraps it afresh.
    return {Wrap(pan_.x() + half.x(), shown_.width()), Wrap(pan_.y() + half.y(), shown_.height())};
}

void TiledView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (shown_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QPoint at = origin();
    PaintTiled(painter, rect(), shown_, {-at, kEndless});
    if (!boundaryLines_)
        return;
    // One pixel wide, dark on light and light on dark alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    for (int x = Wrap(-at.x(), shown_.width()); x < width(); x += shown_.width())
        painter.drawLine(x, 0, x, height() - 1);
    for (int y = Wrap(-at.y(), shown_.height()); y < height(); y += shown_.height())
        painter.drawLine(0, y, width() - 1, y);
}

void TiledView::panBy(QPoint screenPixels)
{
    if (shown_.isNull())
        return;
    pan_ = {Wrap(pan_.x() + screenPixels.x(), shown_.width()), Wrap(pan_.y() + screenPixels.y(), shown_.height())};
    update();
}

void TiledView::mousePressEvent(QMouseEvent* event) { dragFrom_ = PixelAt(event->position()); }

// The picture follows the pointer.
void TiledView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint to = PixelAt(event->position());
    panBy(dragFrom_ - to);
    dragFrom_ = to;
}

void TiledView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || delta.y() == 0;
    const int step = -notches * kWheelStepPixels;
    panBy(sideways ? QPoint(step, 0) : QPoint(0, step));
}

} // namespace tess

#include "ui/forms/picture_box.h"

#include "ui/forms/shown_picture.h"

#include <QMouseEvent>
#include <cmath>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tess {

PictureBoxWidget::PictureBoxWidget(QWidget* parent) : QWidget(parent), backColor(palette().color(QPalette::Button)) {}

void PictureBoxWidget::setBackColor(const QColor& colour)
{
    backColor = colour;
    update();
}

void PictureBoxWidget::setBorderPixels(int pixels)
{
    borderPixels = pixels;
    update();
}

QSize PictureBoxWidget::innerSize() const
{
    return {std::max(0, width() - 2 * borderPixels), std::max(0, height() - 2 * borderPixels)};
}

void PictureBoxWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, backColor);
    const QRect inner(QPoint(borderPixels, borderPixels), innerSize());
    PaintTiled(painter, dirty & inner, shown, {inner.topLeft(), tiles, zoom});
    if (borderPixels > 0) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = borderPixels / 2;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    }
}

void PictureBoxWidget::mousePressEvent(QMouseEvent* event) { deliver(MouseAction::Down, event); }
void PictureBoxWidget::mouseMoveEvent(QMouseEvent* event) { deliver(MouseAction::Move, event); }
void PictureBoxWidget::mouseReleaseEvent(QMouseEvent* event) { deliver(MouseAction::Up, event); }

void PictureBoxWidget::deliver(MouseAction action, QMouseEvent* event)
{
    if (!mouseHandler) {
        event->ignore(); // as a plain widget does: the container may want it
        return;
    }
    mouseHandler(action, event->button(), event->modifiers(), event->position());
}

namespace forms {

PictureBox::PictureBox(PictureBoxWidget* widget, Container& container)
    : Control(widget, container), box_(widget), autoSize_(widget->property("autoSize").toBool())
{
}

void PictureBox::SetPicture(const QImage& shown)
{
    box_->shown = shown;
    if (autoSize_)
        fitPicture();
    box_->update();
}

void PictureBox::SetTiles(int tiles)
{
    box_->tiles = std::max(1, tiles);
    if (autoSize_)
        fitPicture();
    box_->update();
}

void PictureBox::SetZoom(double zoom)
{
    box_->zoom = zoom;
    relayoutChildren(); // their places in picture pixels stay; the screen follows
    if (autoSize_)
        fitPicture();
    box_->update();
}

void PictureBox::Refresh() { box_->repaint(); }

void PictureBox::SetScaleMode(ScaleMode mode)
{
    const double before = unitsPerPixel();
    scaleMode_ = mode;
    rescaleChildren(before, unitsPerPixel());
}

// A zoomed box that takes its picture's size counts exactly the picture's pixels, which
// its screen size, rounded to whole pixels, may not.
double PictureBox::ScaleWidth() const
{
    if (fitsZoomedPicture())
        return double(box_->shown.width()) * box_->tiles;
    return box_->innerSize().width() * unitsPerPixel();
}

double PictureBox::ScaleHeight() const
{
    if (fitsZoomedPicture())
        return double(box_->shown.height()) * box_->tiles;
    return box_->innerSize().height() * unitsPerPixel();
}

bool PictureBox::fitsZoomedPicture() const
{
    return autoSize_ && scaleMode_ == ScaleMode::Pixel && box_->zoom != 1 && !box_->shown.isNull();
}

void PictureBox::SetBorderStyle(BorderStyle style)
{
    box_->setBorderPixels(style == BorderStyle::FixedSingle ? 2 : 0);
    relayoutChildren();
}

void PictureBox::SetBackColor(const QColor& colour) { box_->setBackColor(colour); }

void PictureBox::SetAutoSize(bool on)
{
    autoSize_ = on;
    if (on)
        fitPicture();
}

void PictureBox::onMouse(MouseHandler handler)
{
    box_->setMouseTracking(true); // moves without a button count too
    box_->mouseHandler = [this, handler = std::move(handler)](MouseAction action, Qt::MouseButton button,
                                                              Qt::KeyboardModifiers shift, QPointF pixels) {
        const double upp = unitsPerPixel();
        handler(action, button, shift, float((pixels.x() - box_->borderPixels) * upp),
                float((pixels.y() - box_->borderPixels) * upp));
    };
}

double PictureBox::unitsPerPixel() const { return scaleMode_ == ScaleMode::Pixel ? 1 / box_->zoom : kTwipsPerPixel; }

void PictureBox::sizeChanged() { box_->update(); }

void PictureBox::fitPicture()
{
    if (box_->shown.isNull())
        return;
    const double upp = containerUnitsPerPixel();
    const int border = 2 * box_->borderPixels;
    SetWidth((std::nearbyint(box_->shown.width() * box_->tiles * box_->zoom) + border) * upp);
    SetHeight((std::nearbyint(box_->shown.height() * box_->tiles * box_->zoom) + border) * upp);
}

} // namespace forms
} // namespace tess

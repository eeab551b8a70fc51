#include "ui/forms/picture_box.h"

#include <QMouseEvent>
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

QImage& PictureBoxWidget::image()
{
    const QSize size = innerSize();
    if (!image_.isNull() && image_.size() == size)
        return image_;
    if (size.isEmpty()) {
        image_ = QImage();
        return image_;
    }
    if (picture.size() == size) {
        image_ = picture; // shared: nothing is drawn over the picture
        return image_;
    }
    QImage fresh(size, QImage::Format_RGB32);
    fresh.fill(backColor);
    QPainter painter(&fresh);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!picture.isNull())
        painter.drawImage(0, 0, picture);
    painter.end();
    image_ = fresh;
    return image_;
}

void PictureBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backColor);
    const QImage& shown = image();
    if (!shown.isNull())
        painter.drawImage(borderPixels, borderPixels, shown);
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

void PictureBox::SetPicture(const QImage& picture)
{
    box_->picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    box_->dropImage();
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

double PictureBox::ScaleWidth() const { return box_->innerSize().width() * unitsPerPixel(); }

double PictureBox::ScaleHeight() const { return box_->innerSize().height() * unitsPerPixel(); }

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

double PictureBox::unitsPerPixel() const { return scaleMode_ == ScaleMode::Pixel ? 1 : kTwipsPerPixel; }

void PictureBox::sizeChanged() { box_->update(); }

void PictureBox::fitPicture()
{
    if (box_->picture.isNull())
        return;
    const double upp = containerUnitsPerPixel();
    const int border = 2 * box_->borderPixels;
    SetWidth((box_->picture.width() + border) * upp);
    SetHeight((box_->picture.height() + border) * upp);
}

} // namespace forms
} // namespace tess

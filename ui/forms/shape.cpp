#include "ui/forms/shape.h"

#include <QLabel>
#include <QPainter>

namespace tess {

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF size = this->size();
    for (const QRectF& part : shading)
        painter.fillRect(QRectF(part.x() * size.width(), part.y() * size.height(), part.width() * size.width(),
                                part.height() * size.height()),
                         QColor(255, 200, 0, 70));
    // A caption laid over the outline (a group's title on its frame's top line) hides
    // the line behind it, whatever background the skin gives the caption.
    QRegion shown(rect());
    if (parentWidget())
        for (const QLabel* caption : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (caption->isVisible())
                shown -= QRect(mapFromParent(caption->pos()), caption->size());
    painter.setClipRegion(shown);
    painter.setPen(QPen(borderColor, 1, borderStyle));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace forms {

Shape::Shape(ShapeWidget* widget, Container& container) : Control(widget, container), shape_(widget)
{
    // A frame colour and dot style may come with the design.
    if (const QVariant colour = widget->property("borderColor"); colour.isValid())
        shape_->borderColor = colour.value<QColor>();
    if (widget->property("dotted").toBool())
        shape_->borderStyle = Qt::DotLine;
}

void Shape::SetBorderColor(const QColor& colour)
{
    shape_->borderColor = colour;
    shape_->update();
}

void Shape::SetShading(std::vector<QRectF> parts)
{
    if (parts == shape_->shading)
        return;
    shape_->shading = std::move(parts);
    shape_->update();
}

void Shape::SetBorderStyle(Qt::PenStyle style)
{
    shape_->borderStyle = style;
    shape_->update();
}

} // namespace forms
} // namespace tess

#pragma once
// Shape: a rectangle outline drawn over its container (a frame round a group of
// controls, or the selection rectangle over a picture). Captions of the same container
// lying over the outline hide it behind them. It never takes the mouse, so
// the container below it gets every mouse event.
#include "ui/forms/control.h"

#include <QColor>
#include <QWidget>
#include <vector>

namespace tess {

class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShapeWidget(QWidget* parent = nullptr);

    QColor borderColor = Qt::black;
    Qt::PenStyle borderStyle = Qt::SolidLine;
    std::vector<QRectF> shading; // parts of the inside, as shares of its width and height

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace forms {

class Shape : public Control {
public:
    Shape(ShapeWidget* widget, Container& container);

    QColor BorderColor() const { return shape_->borderColor; }
    void SetBorderColor(const QColor& colour);
    Qt::PenStyle BorderStyle() const { return shape_->borderStyle; }
    void SetBorderStyle(Qt::PenStyle style);
    // Parts of the inside shaded to stand out, each given as shares (0 to 1) of the
    // shape's width and height, so they keep their place whatever its size on screen.
    const std::vector<QRectF>& Shading() const { return shape_->shading; }
    void SetShading(std::vector<QRectF> parts);

private:
    ShapeWidget* shape_;
};

} // namespace forms
} // namespace tess

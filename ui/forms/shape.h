#pragma once
// Shape: a rectangle outline drawn over its container (a frame round a group of
// controls, or the selection rectangle over a picture). Captions of the same container
// lying over the outline hide it behind them. It never takes the mouse, so
// the container below it gets every mouse event.
#include "ui/forms/control.h"

#include <QColor>
#include <QWidget>

namespace tess {

class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShapeWidget(QWidget* parent = nullptr);

    QColor borderColor = Qt::black;
    Qt::PenStyle borderStyle = Qt::SolidLine;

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

private:
    ShapeWidget* shape_;
};

} // namespace forms
} // namespace tess

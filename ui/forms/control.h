#pragma once
// The forms layer: controls in the manner of the window design the program comes from,
// on top of Qt widgets. A control's Left, Top, Width and Height are the source of
// truth, counted in its container's scale units (twips, 15 to a pixel, unless the
// container says pixels); the widget's pixel geometry follows them. A negative width
// or height is refused (refusal.h) and changes nothing, which the window's layout rules
// rely on. The design place of a control comes from its widget's "place" property (a QRectF
// in the container's units, set in the .ui file).
#include <QPoint>
#include <QPointF>
#include <vector>

class QWidget;

namespace tess::forms {

constexpr double kTwipsPerPixel = 15;

enum class MousePointer { Default, Hourglass, Cross, SizeAll };

void SetMousePointer(QWidget* widget, MousePointer pointer);

class Control;

// Something controls are placed in.
class Container {
public:
    virtual ~Container() = default;
    virtual double unitsPerPixel() const = 0;
    // Where the area for children begins inside the container's widget, in pixels.
    virtual QPoint innerOrigin() const { return {}; }
    // How far, in pixels, the container's exact place lies from the pixel its widget
    // starts at; its children are rounded from there.
    QPointF pixelFraction() const;

protected:
    // A change of scale re-expresses the children's places in the new unit, so that
    // they stay where they are on screen.
    void rescaleChildren(double oldUnitsPerPixel, double newUnitsPerPixel);
    void relayoutChildren() { rescaleChildren(1, 1); }

private:
    friend class Control;
    std::vector<Control*> children_;
};

class Control {
public:
    Control(QWidget* widget, Container& container);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    // Each gives false, changing nothing, when the size it would leave is refused.
    bool SetLeft(double left);
    bool SetTop(double top);
    bool SetWidth(double width);
    bool SetHeight(double height);
    bool Move(double left, double top, double width, double height);

    bool Visible() const;
    void SetVisible(bool visible);
    void SetMousePointer(MousePointer pointer);

    QWidget* widget() const { return widget_; }
    // Places the widget again from the units, after its container changed.
    void relayout();

protected:
    virtual void sizeChanged() {}
    double containerUnitsPerPixel() const { return container_.unitsPerPixel(); }

private:
    friend class Container;
    QWidget* widget_;
    Container& container_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    QPointF fraction_;
};

} // namespace tess::forms

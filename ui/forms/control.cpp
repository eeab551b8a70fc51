/*
 * Places widgets by coordinates held as doubles in their container's units and turns them into
 * whole-pixel geometry. The constructor and Move() store a position and size, and relayout()
 * derives the widget's geometry from them, so rounding never feeds back into the stored values. A
 * control that is itself a container passes the sub-pixel remainder of its position down to its
 * children, which are laid out again when that remainder changes.
 */
#include "ui/forms/control.h"

#include "ui/forms/refusal.h"

#include <QCursor>
#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tess::forms {
void SetMousePointer(QWidget* widget, MousePointer pointer)
{
    switch (pointer) {
    // Without a cursor of its own the widget shows its parent's again.
    case MousePointer::Default: widget->unsetCursor(); break;
    case MousePointer::Hourglass: widget->setCursor(Qt::WaitCursor); break;
    case MousePointer::Cross: widget->setCursor(Qt::CrossCursor); break;
    case MousePointer::SizeAll: widget->setCursor(Qt::SizeAllCursor); break;
    }
}

// Keeps the children's pixel places while the unit changes: going from 15 to 30 units per pixel, a
// left of 150 becomes 300, still 10 pixels. relayout() divides by the container's unitsPerPixel(),
// so the new scale must already be in force there.
void Container::rescaleChildren(double oldUnitsPerPixel, double newUnitsPerPixel)
{
    const double factor = newUnitsPerPixel / oldUnitsPerPixel;
    for (Control* child : children_) {
        child->left_ *= factor;
        child->top_ *= factor;
        child->width_ *= factor;
        child->height_ *= factor;
        child->relayout();
    }
}

Control::Control(QWidget* widget, Container& container) : widget_(widget), container_(container)
{
    // A "place" property is already in container units; plain widget geometry is in pixels and is
    // multiplied up.
    const QVariant place = widget->property("place");
    const double upp = container.unitsPerPixel();
    const QRectF rect = place.isValid() ? place.toRectF() : QRectF(widget->geometry());
    const double scale = place.isValid() ? 1 : upp;
    left_ = rect.x() * scale;
    top_ = rect.y() * scale;
    width_ = rect.width() * scale;
    height_ = rect.height() * scale;
    container.children_.push_back(this);
    relayout();
}

// The container must outlive its controls, since each one removes itself from the list here.
Control::~Control()
{
    auto& siblings = container_.children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

bool Control::SetLeft(double left) { return Move(left, top_, width_, height_); }
bool Control::SetTop(double top) { return Move(left_, top, width_, height_); }
bool Control::SetWidth(double width) { return Move(left_, top_, width, height_); }
bool Control::SetHeight(double height) { return Move(left_, top_, width_, height); }

bool Control::Move(double left, double top, double width, double height)
{
    if (!(width >= 0 && height >= 0)) // NaN too
        return Refuse("size", QStringLiteral("%1 x %2 for %3 %4")
                                  .arg(width)
                                  .arg(height)
                                  .arg(QLatin1String(widget_->metaObject()->className()), widget_->objectName()));
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    relayout();
    // Called after the layout, so it finds the new geometry in place; a pure move does not call
    // it.
    if (resized)
        sizeChanged();
    return true;
}

// Reads the widget's own flag, so a control inside a hidden parent still counts as visible.
bool Control::Visible() const { return !widget_->isHidden(); }

void Control::SetVisible(bool visible) { widget_->setVisible(visible); }

void Control::SetMousePointer(MousePointer pointer) { forms::SetMousePointer(widget_, pointer); }

void Control::relayout()
{
    // Edges are rounded, not sizes, so that controls laid edge to edge meet exactly; and
    // they are rounded where they lie on the window, so that a control reaching its
    // container's edge ends on the container's pixel edge, not one pixel short of it.
    const double upp = container_.unitsPerPixel();
    const QPointF exact = container_.pixelFraction() + QPointF(left_ / upp, top_ / upp);
    // Two controls 1.4 pixels wide, side by side from 0, have edges at 0, 1.4 and 2.8, which round
    // to 0, 1 and 3: widths of 1 and 2 with no gap.
    const int x0 = int(std::nearbyint(exact.x())), y0 = int(std::nearbyint(exact.y()));
    const int x1 = int(std::nearbyint(exact.x() + width_ / upp)), y1 = int(std::nearbyint(exact.y() + height_ / upp));
    const QPoint origin = container_.innerOrigin();
    widget_->setGeometry(origin.x() + x0, origin.y() + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    const QPointF fraction = exact - QPointF(x0, y0);
    // Children sit relative to this widget, so a whole-pixel move carries them along and only a
    // new remainder can change their rounding.
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    if (auto* inner = dynamic_cast<Container*>(this))
        inner->relayoutChildren();
}

QPointF Container::pixelFraction() const
{
    // A container that is no control has no remainder to pass on.
    const auto* self = dynamic_cast<const Control*>(this);
    return self ? self->fraction_ : QPointF();
}

} // namespace tess::forms

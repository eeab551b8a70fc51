#include "ui/forms/scroll_bar.h"

#include "ui/forms/forms_error.h"

#include <cmath>

namespace tess::forms {
namespace {

constexpr int kLargest = 32767;

} // namespace

ScrollBar::ScrollBar(QScrollBar* widget, Container& container) : Control(widget, container), bar_(widget)
{
    bar_->setMinimum(0);
    bar_->setSingleStep(1);
    bar_->setPageStep(1);
    bar_->setTracking(true); // the picture follows the thumb while it is dragged
}

void ScrollBar::SetMax(double max)
{
    const double whole = std::nearbyint(max);
    if (!(whole >= 0 && whole <= kLargest))
        throw FormsError(6, "Overflow");
    bar_->setMaximum(int(whole));
}

void ScrollBar::SetValue(int value)
{
    if (value < 0 || value > Max())
        throw FormsError::invalidPropertyValue();
    bar_->setValue(value);
}

void ScrollBar::onChange(std::function<void(int)> handler)
{
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, std::move(handler));
}

} // namespace tess::forms

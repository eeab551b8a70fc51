#include "ui/forms/scroll_bar.h"

#include "ui/forms/refusal.h"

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

bool ScrollBar::SetMax(double max)
{
    const double whole = std::nearbyint(max);
    if (!(whole >= 0 && whole <= kLargest))
        return Refuse("scroll maximum", QString::number(max));
    bar_->setMaximum(int(whole));
    return true;
}

bool ScrollBar::SetValue(int value)
{
    if (value < 0 || value > Max())
        return Refuse("scroll position", QStringLiteral("%1 above %2").arg(value).arg(Max()));
    bar_->setValue(value);
    return true;
}

void ScrollBar::onChange(std::function<void(int)> handler)
{
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, std::move(handler));
}

} // namespace tess::forms

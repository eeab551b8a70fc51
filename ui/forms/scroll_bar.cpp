#include "ui/forms/scroll_bar.h"

#include "ui/forms/refusal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tess::forms {

ScrollBar::ScrollBar(QScrollBar* widget, Container& container) : Control(widget, container), bar_(widget)
{
    bar_->setMinimum(0);
    bar_->setSingleStep(kSmallStep);
    bar_->setPageStep(1);
    bar_->setTracking(true); // the picture follows the thumb while it is dragged
}

bool ScrollBar::SetMax(double max)
{
    const double whole = std::nearbyint(max);
    if (!(whole >= 0 && whole <= std::numeric_limits<int>::max()))
        return Refuse("scroll maximum", QString::number(max));
    bar_->setMaximum(int(whole));
    return true;
}

void ScrollBar::SetPage(double pixels)
{
    const double whole = std::nearbyint(pixels);
    bar_->setPageStep(whole >= 1 ? int(std::min(whole, double(std::numeric_limits<int>::max()))) : 1);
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

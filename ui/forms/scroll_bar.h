#pragma once
// ScrollBar: minimum 0, a maximum and a position that are 16-bit signed numbers (a
// maximum above 32767 is refused and the old one kept), small and
// large step 1. Lowering the maximum below the position moves the position down, and
// every position change, by the user or by the program, reaches onChange.
#include "ui/forms/control.h"

#include <QScrollBar>
#include <functional>

namespace tess::forms {

class ScrollBar : public Control {
public:
    ScrollBar(QScrollBar* widget, Container& container);

    int Max() const { return bar_->maximum(); }
    // Rounded half to even; refused (false) outside 0 to 32767.
    bool SetMax(double max);
    int Value() const { return bar_->value(); }
    // Refused (false) outside 0 to the maximum.
    bool SetValue(int value);
    void onChange(std::function<void(int position)> handler);

private:
    QScrollBar* bar_;
};

} // namespace tess::forms

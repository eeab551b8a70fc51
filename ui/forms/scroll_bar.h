#pragma once
// ScrollBar: minimum 0, a maximum and a position in whole pixels, as far as Qt's bar
// counts (a maximum it cannot hold is refused and the old one kept). The page step is
// the part of the pane that shows, which also sizes the thumb in proportion, and the
// small step a notch of the wheel. Lowering the maximum below the position moves the
// position down, and every position change, by the user or by the program, reaches
// onChange.
#include "ui/forms/control.h"

#include <QScrollBar>
#include <functional>

namespace tess::forms {

class ScrollBar : public Control {
public:
    static constexpr int kSmallStep = 48; // pixels, one notch of the wheel

    ScrollBar(QScrollBar* widget, Container& container);

    int Max() const { return bar_->maximum(); }
    // Rounded half to even; refused (false) below 0 or beyond what Qt's bar holds.
    bool SetMax(double max);
    // The pixels that show beside the bar; at least 1.
    void SetPage(double pixels);
    int Value() const { return bar_->value(); }
    // Refused (false) outside 0 to the maximum.
    bool SetValue(int value);
    void onChange(std::function<void(int position)> handler);

private:
    QScrollBar* bar_;
};

} // namespace tess::forms

#pragma once
// TickBoxWidget: a tick box that can show grey, but only when the program sets it. A
// click toggles between unticked and ticked, so a user who ticks it never ends on grey
// (which reads as unticked) without noticing.
#include <QCheckBox>

namespace tess {

class TickBoxWidget : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

} // namespace tess

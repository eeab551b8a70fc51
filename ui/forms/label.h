#pragma once
// Label: a caption that sizes itself to its text, on the background of its container
// (so a group caption laid over a frame's top line hides the line behind it).
#include "ui/forms/control.h"

#include <QString>

class QLabel;

namespace tess::forms {

class Label : public Control {
public:
    Label(QLabel* widget, Container& container);

    QString Caption() const;

private:
    void fitText();
    QLabel* label_;
};

} // namespace tess::forms

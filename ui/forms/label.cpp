#include "ui/forms/label.h"

#include <QLabel>

namespace tess::forms {

Label::Label(QLabel* widget, Container& container) : Control(widget, container), label_(widget)
{
    label_->setAutoFillBackground(true);
    fitText();
}

QString Label::Caption() const { return label_->text(); }

void Label::fitText()
{
    const QSize size = label_->sizeHint();
    const double upp = containerUnitsPerPixel();
    Move(Left(), Top(), size.width() * upp, size.height() * upp);
}

} // namespace tess::forms

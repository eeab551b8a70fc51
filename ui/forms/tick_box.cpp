#include "ui/forms/tick_box.h"

namespace tess {

// Grey, like unticked, becomes ticked.
void TickBoxWidget::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

} // namespace tess

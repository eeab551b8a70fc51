#include "ui/forms/refusal.h"

namespace tess::forms {

Q_LOGGING_CATEGORY(stepLog, "tessellary.steps")

bool Refuse(const char* what, const QString& reason)
{
    qCWarning(stepLog, "%s refused: %s", what, qUtf8Printable(reason));
    return false;
}

} // namespace tess::forms

#pragma once
// How the window's controls turn down what they cannot take: the control keeps what it
// had, its setter returns false, and the reason goes to the "tessellary.steps" warning
// category, never to the user. A caller that must stop at a refusal tests the result;
// every other caller goes on with its next step, which is what the window's handlers want.
#include <QLoggingCategory>

namespace tess::forms {

Q_DECLARE_LOGGING_CATEGORY(stepLog)

// Writes why a value was turned down and gives false, for `return Refuse(...)`.
bool Refuse(const char* what, const QString& reason);

} // namespace tess::forms

#include "ui/forms/steps.h"

#include <QLoggingCategory>
#include <exception>

namespace tess::forms {
namespace {

Q_LOGGING_CATEGORY(stepLog, "tessellary.steps")

} // namespace

bool RunStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        qCWarning(stepLog, "step skipped: %s", error.what());
        return false;
    }
}

void RunSteps(OnFailure onFailure, const std::vector<std::function<void()>>& steps)
{
    for (const auto& step : steps)
        if (!RunStep(step) && onFailure == OnFailure::EndSequence)
            return;
}

} // namespace tess::forms

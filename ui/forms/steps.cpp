#include "ui/forms/steps.h"

#include <exception>

namespace tess::forms {

bool RunStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception&) {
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

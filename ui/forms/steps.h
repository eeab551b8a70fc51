#pragma once
// Step-by-step error trapping for event handlers: each step runs on its own, and a
// step that throws is either skipped (the next one runs) or ends the sequence. No
// exception leaves a handler this way. This is the one place failures are trapped:
// each is written to the "tessellary.steps" warning category, never shown to the user.
// Failures the user must hear of are results, not exceptions, and never reach here.
#include <functional>
#include <initializer_list>
#include <vector>

namespace tess::forms {

enum class OnFailure { SkipStep, EndSequence };

// Runs one step; true when it finished without an error.
bool RunStep(const std::function<void()>& step);

void RunSteps(OnFailure onFailure, const std::vector<std::function<void()>>& steps);
inline void RunSteps(OnFailure onFailure, std::initializer_list<std::function<void()>> steps)
{
    RunSteps(onFailure, std::vector<std::function<void()>>(steps));
}

} // namespace tess::forms

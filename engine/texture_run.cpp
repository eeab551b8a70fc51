#include "engine/texture_run.h"

#include "engine/engine_error.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tess {
namespace {

struct ByteSpan {
    const std::uint8_t* first;
    const std::uint8_t* end;
};

// From the lowest to the highest byte a well-formed view reaches, whichever way its
// rows run (padding between rows included, so this errs on the side of "shared").
ByteSpan spanOf(ConstTopDownBgrxView view)
{
    const std::uint8_t* top = view.row(0);
    const std::uint8_t* bottom = view.row(view.height - 1);
    return {std::min(top, bottom, std::less<>()), std::max(top, bottom, std::less<>()) + std::ptrdiff_t(view.width) * 4};
}

bool shareMemory(ConstTopDownBgrxView a, ConstTopDownBgrxView b)
{
    const ByteSpan sa = spanOf(a), sb = spanOf(b);
    return std::less<>()(sa.first, sb.end) && std::less<>()(sb.first, sa.end);
}

} // namespace

CapturePlan PlanTexture(int inputWidth, int inputHeight, const SelectionRect& selection,
                        const TextureSettings& settings)
{
    return PlanCapture(inputWidth, inputHeight, selection, settings.resize, settings.outputWidth,
                       settings.outputHeight);
}

void MakeTexture(ConstTopDownBgrxView input, const CapturePlan& plan, const TextureSettings& settings,
                 TopDownBgrxView work, TopDownBgrxView texture, InstructionSet set)
{
    if (std::int64_t(plan.workWidth) * plan.workHeight > kMaxTransferPixels)
        throw EngineError::overflow();
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, set);
    if (!work.holds(plan.workWidth, plan.workHeight) || !texture.holds(plan.workWidth, plan.workHeight))
        throw EngineError::invalidArgument("The pictures do not match the texture plan");
    if (!input.wellFormed() || shareMemory(input, work) || shareMemory(input, texture) || shareMemory(work, texture))
        throw EngineError::invalidArgument("The input, work and texture pictures must be apart");

    CaptureSelection(input, plan, work); // checks the input against the plan before it writes
    const std::size_t rowBytes = std::size_t(plan.workWidth) * 4;
    for (int y = 0; y < plan.workHeight; ++y)
        std::memcpy(texture.row(y), work.row(y), rowBytes);
    BlendEdges(texture, settings.verticalStrength, settings.horizontalStrength, settings.verticalEdge,
               settings.horizontalEdge, set);
}

} // namespace tess

#include "engine/texture_run.h"

#include "engine/engine_error.h"
#include "engine/even_light.h"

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
ByteSpan spanOf(ConstPictureView view)
{
    const std::uint8_t* top = view.row(0);
    const std::uint8_t* bottom = view.row(view.height - 1);
    return {std::min(top, bottom, std::less<>()),
            std::max(top, bottom, std::less<>()) + std::ptrdiff_t(view.width) * view.pixelBytes()};
}

bool shareMemory(ConstPictureView a, ConstPictureView b)
{
    const ByteSpan sa = spanOf(a), sb = spanOf(b);
    return std::less<>()(sa.first, sb.end) && std::less<>()(sb.first, sa.end);
}

// Rows copied between two reports: a few megabytes, so a stop is quick and the reports
// cost nothing against the copying.
constexpr int kSliceBytes = 8 << 20;

bool makeTexture(ConstPictureView input, const CapturePlan& plan, const TextureSettings& settings, PictureView work,
                 PictureView texture, InstructionSet set, const RunProgress& progress, int threads)
{
    if (std::int64_t(plan.workWidth) * plan.workHeight > kMaxTransferPixels)
        throw EngineError::overflow();
    if (std::size_t(settings.method) >= TextureMethods().size())
        throw EngineError::invalidArgument("The texture method is not one the run knows");
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, set);
    if (settings.evenLight &&
        (settings.lightRadius < kLightRadiusRule.smallest || settings.lightRadius > kLightRadiusRule.largest))
        throw EngineError::invalidArgument("The radius of even light is out of its range");
    if (!work.holds(plan.workWidth, plan.workHeight) || !texture.holds(plan.workWidth, plan.workHeight))
        throw EngineError::invalidArgument("The pictures do not match the texture plan");
    if (work.layout != input.layout || texture.layout != input.layout)
        throw EngineError::invalidArgument("The input, work and texture pictures must have the same pixel layout");
    if (!input.wellFormed() || shareMemory(input, work) || shareMemory(input, texture) || shareMemory(work, texture))
        throw EngineError::invalidArgument("The input, work and texture pictures must be apart");

    const auto goOn = [&](std::int64_t done, std::int64_t of, int from, int to) {
        return !progress || progress(from + int((to - from) * done / std::max<std::int64_t>(of, 1)));
    };
    const std::size_t rowBytes = std::size_t(plan.workWidth) * std::size_t(work.pixelBytes());
    const int slice = std::max(1, int(kSliceBytes / std::max<std::size_t>(rowBytes, 1)));

    // The capture, a slice of rows at a time when it copies one to one.
    CheckCaptureArguments(input, plan, work);
    if (plan.resample()) {
        CaptureSelection(input, plan, work);
    } else {
        for (int y = 0; y < plan.workHeight; y += slice) {
            if (!goOn(y, plan.workHeight, 0, 45))
                return false;
            CapturePlan rows = plan;
            rows.top += y;
            rows.height = rows.workHeight = std::min(slice, plan.workHeight - y);
            CaptureSelection(input, rows, {work.row(y), work.width, rows.height, work.bytesPerLine, work.layout});
        }
    }
    for (int y = 0; y < plan.workHeight; ++y) {
        if (y % slice == 0 && !goOn(y, plan.workHeight, 45, 90))
            return false;
        std::memcpy(texture.row(y), work.row(y), rowBytes);
    }
    if (!goOn(0, 1, 90, 90))
        return false;
    if (settings.evenLight) {
        EvenLight(texture, settings.lightRadius, threads);
        if (!goOn(0, 1, 93, 93))
            return false;
    }
    MethodOf(settings.method).apply(texture, settings, set, threads);
    if (progress)
        progress(100);
    return true;
}

} // namespace

CapturePlan PlanTexture(int inputWidth, int inputHeight, const SelectionRect& selection,
                        const TextureSettings& settings)
{
    return PlanCapture(inputWidth, inputHeight, selection, settings.resize, settings.outputWidth,
                       settings.outputHeight);
}

bool MakeTexture(ConstPictureView input, const CapturePlan& plan, const TextureSettings& settings,
                 PictureView work, PictureView texture, InstructionSet set, const RunProgress& progress,
                 int threads)
{
    // A failed allocation anywhere in the run, the caller's progress included, is the
    // run's out-of-memory error.
    return OutOfMemoryAsError([&] { return makeTexture(input, plan, settings, work, texture, set, progress, threads); });
}

} // namespace tess

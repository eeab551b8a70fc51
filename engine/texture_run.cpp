#include "engine/texture_run.h"

#include "engine/engine_error.h"
#include "engine/loop_pool.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <functional>
#include <new>
#include <thread>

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

// The stop check of a method's loops: on the run's own thread it reports the stage's
// share through `progress`, which may stop the run; the helpers of the method's loops
// learn only that it stopped. A progress that finds no memory stops the run, which then
// fails as out of memory: no exception crosses a loop's threads.
class RunCheck final : public StopCheck {
public:
    RunCheck(const RunProgress& progress, int percent) : progress_(progress), percent_(percent) {}

    bool goOn() override
    {
        if (stopped_.load(std::memory_order_relaxed))
            return false;
        if (std::this_thread::get_id() != owner_)
            return true;
        bool on = false;
        try {
            on = progress_(percent_);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        }
        if (!on)
            stopped_.store(true, std::memory_order_relaxed);
        return on;
    }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    bool outOfMemory() const { return outOfMemory_; }

private:
    const RunProgress& progress_;
    const int percent_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::atomic<bool> stopped_{false};
    bool outOfMemory_ = false; // the run's own thread alone writes and reads it
};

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

    // The capture, copied or resampled, a slice of rows at a time.
    CheckCaptureArguments(input, plan, work);
    for (int y = 0; y < plan.workHeight; y += slice) {
        if (!goOn(y, plan.workHeight, 0, 45))
            return false;
        CaptureRows(input, plan, work, y, std::min(slice, plan.workHeight - y));
    }
    for (int y = 0; y < plan.workHeight; ++y) {
        if (y % slice == 0 && !goOn(y, plan.workHeight, 45, 90))
            return false;
        std::memcpy(texture.row(y), work.row(y), rowBytes);
    }
    if (!goOn(0, 1, 90, 90))
        return false;
    RunCheck check(progress, 90);
    {
        const ScopedStopCheck scope(progress ? &check : nullptr);
        MethodOf(settings.method).apply(texture, settings, set, threads);
    }
    if (check.outOfMemory())
        throw std::bad_alloc();
    if (check.stopped())
        return false;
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

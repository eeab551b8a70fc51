#include "engine/capture_selection.h"

#include "engine/engine_error.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stb_image_resize.h>

namespace tess {
namespace {

int wholePixels(double value)
{
    const double whole = std::nearbyint(value);
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()))
        throw EngineError::subscriptOutOfRange("The selection reaches outside the picture");
    return int(whole);
}

} // namespace

CapturePlan PlanCapture(int inputWidth, int inputHeight, const SelectionRect& selection, bool resize,
                        std::int32_t outputWidth, std::int32_t outputHeight)
{
    CapturePlan plan;
    plan.left = wholePixels(selection.left);
    plan.top = wholePixels(selection.top);
    plan.width = wholePixels(selection.width);
    plan.height = wholePixels(selection.height);
    if (plan.width < 1 || plan.height < 1)
        throw EngineError::invalidArgument("The selection has no pixels");
    if (plan.left < 0 || plan.top < 0 || std::int64_t(plan.left) + plan.width > inputWidth
        || std::int64_t(plan.top) + plan.height > inputHeight)
        throw EngineError::subscriptOutOfRange("The selection reaches outside the picture");

    const bool toOutputSize = resize && outputWidth >= 1 && outputHeight >= 1;
    plan.workWidth = toOutputSize ? outputWidth : plan.width;
    plan.workHeight = toOutputSize ? outputHeight : plan.height;
    if (std::int64_t(plan.workWidth) * plan.workHeight > kMaxTransferPixels)
        throw EngineError::overflow("The texture would be too large");
    return plan;
}

void CheckCaptureArguments(ConstPictureView input, const CapturePlan& plan, PictureView work)
{
    if (plan.width < 1 || plan.height < 1 || plan.left < 0 || plan.top < 0 || !input.wellFormed()
        || std::int64_t(plan.left) + plan.width > input.width || std::int64_t(plan.top) + plan.height > input.height
        || !work.holds(plan.workWidth, plan.workHeight))
        throw EngineError::invalidArgument("The pictures do not match the capture plan");
}

void CaptureSelection(ConstPictureView input, const CapturePlan& plan, PictureView work)
{
    CheckCaptureArguments(input, plan, work);

    const std::uint8_t* region = input.row(plan.top) + std::ptrdiff_t(plan.left) * 4;
    if (!plan.resample()) {
        for (int y = 0; y < plan.height; ++y)
            std::memcpy(work.row(y), region + y * input.bytesPerLine, std::size_t(plan.width) * 4);
        return;
    }
    // Four channels with no alpha among them: the fourth byte is resampled like the
    // others and stays 0xFF for an opaque picture.
    const int done = stbir_resize_uint8_generic(
        region, plan.width, plan.height, int(input.bytesPerLine), work.data, work.width, work.height,
        int(work.bytesPerLine), 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
        STBIR_COLORSPACE_LINEAR, nullptr);
    if (!done)
        throw EngineError::outOfMemory();
}

} // namespace tess

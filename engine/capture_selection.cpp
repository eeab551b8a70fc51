#include "engine/capture_selection.h"

#include "engine/engine_error.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stb_image_resize.h>

namespace tess {
namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// range test must precede the cast, since converting a double that int cannot hold is undefined;
// written in the negative, it refuses NaN too.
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
    // Tested after rounding, so a width of 0.5 becomes 0 and is refused while 0.6 becomes 1.
    if (plan.width < 1 || plan.height < 1)
        throw EngineError::invalidArgument("The selection has no pixels");
    // The sums are made in 64 bits because left + width could overflow an int. With an input 100
    // wide, left 90 and width 10 just fit; width 11 is refused.
    if (plan.left < 0 || plan.top < 0 || std::int64_t(plan.left) + plan.width > inputWidth
        || std::int64_t(plan.top) + plan.height > inputHeight)
        throw EngineError::subscriptOutOfRange("The selection reaches outside the picture");

    // An output size below 1 on either axis is no error: the selection then keeps its own size.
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
    if (input.layout != work.layout)
        throw EngineError::invalidArgument("The input and work pictures must have the same pixel layout");
    // The resampler reads and writes 16-bit and float samples as such: they must lie on
    // addresses their size divides.
    const int sampleBytes = FactsOf(input.layout).sampleBytes();
    const auto aligned = [sampleBytes](auto view) {
        return reinterpret_cast<std::uintptr_t>(view.data) % sampleBytes == 0 && view.bytesPerLine % sampleBytes == 0;
    };
    if (plan.resample() && !(aligned(input) && aligned(work)))
        throw EngineError::invalidArgument(sampleBytes == 2 ? "16-bit samples to be resampled must lie on even addresses"
                                                            : "Float samples to be resampled must lie on addresses of 4");
}

namespace {

// How the resampler sees a layout: its channels, the alpha among them (or none), and
// whether samples are 16-bit. A layout without alpha has its X sample resampled with
// the rest (it stays the full value for an opaque picture); with alpha the resampler
// weights colours by alpha (premultiplies and divides back), so invisible pixels lend
// no colour.
struct ResampleShape {
    int channels;
    int alphaChannel;
    SampleType type;
};

ResampleShape resampleShapeOf(PixelLayout layout)
{
    const LayoutFacts facts = FactsOf(layout);
    return {facts.samples, facts.hasAlpha() ? facts.alpha : STBIR_ALPHA_CHANNEL_NONE, facts.type};
}

// The resampler's type for each sample type.
stbir_datatype resamplerType(SampleType type)
{
    switch (type) {
    case SampleType::Unsigned8: return STBIR_TYPE_UINT8;
    case SampleType::Unsigned16: return STBIR_TYPE_UINT16;
    case SampleType::Float32: return STBIR_TYPE_FLOAT;
    }
    return STBIR_TYPE_UINT8;
}

} // namespace

void CaptureSelection(ConstPictureView input, const CapturePlan& plan, PictureView work)
{
    CheckCaptureArguments(input, plan, work);
    CaptureRows(input, plan, work, 0, plan.workHeight);
}

void CaptureRows(ConstPictureView input, const CapturePlan& plan, PictureView work, int first, int count)
{
    CheckCaptureArguments(input, plan, work);
    if (first < 0 || count < 0 || std::int64_t(first) + count > plan.workHeight)
        throw EngineError::invalidArgument("The rows lie outside the work picture");
    if (count == 0)
        return;

    const std::ptrdiff_t pixelBytes = input.pixelBytes();
    const std::uint8_t* region = input.row(plan.top) + plan.left * pixelBytes;
    if (!plan.resample()) {
        for (int y = first; y < first + count; ++y)
            std::memcpy(work.row(y), region + y * input.bytesPerLine, std::size_t(plan.width * pixelBytes));
        return;
    }
    // The resampler's own scale for the whole picture ((float)out / in, as it works it
    // out), and the rows' place as its shift in output rows: every row gets the filter
    // taps and weights it gets in one call over the whole picture, the same bytes.
    const ResampleShape shape = resampleShapeOf(input.layout);
    const float across = float(plan.workWidth) / float(plan.width);
    const float down = float(plan.workHeight) / float(plan.height);
    const int done = stbir_resize_subpixel(region, plan.width, plan.height, int(input.bytesPerLine), work.row(first),
                                           work.width, count, int(work.bytesPerLine),
                                           resamplerType(shape.type), shape.channels,
                                           shape.alphaChannel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                           STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR,
                                           nullptr, across, down, 0, float(first));
    if (!done)
        throw EngineError::outOfMemory();
}

} // namespace tess

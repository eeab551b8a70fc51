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

// The resampler's entry for each sample type, one call form.
int resample(const ResampleShape& shape, const std::uint8_t* in, int inWidth, int inHeight, int inStride,
             std::uint8_t* out, int outWidth, int outHeight, int outStride)
{
    const auto run = [&](auto entry, auto sample) {
        using Sample = decltype(sample);
        return entry(reinterpret_cast<const Sample*>(in), inWidth, inHeight, inStride, reinterpret_cast<Sample*>(out),
                     outWidth, outHeight, outStride, shape.channels, shape.alphaChannel, 0, STBIR_EDGE_CLAMP,
                     STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
    };
    switch (shape.type) {
    case SampleType::Unsigned8: return run(stbir_resize_uint8_generic, stbir_uint8{});
    case SampleType::Unsigned16: return run(stbir_resize_uint16_generic, stbir_uint16{});
    case SampleType::Float32: return run(stbir_resize_float_generic, float{});
    }
    return 0;
}

} // namespace

void CaptureSelection(ConstPictureView input, const CapturePlan& plan, PictureView work)
{
    CheckCaptureArguments(input, plan, work);

    const std::ptrdiff_t pixelBytes = input.pixelBytes();
    const std::uint8_t* region = input.row(plan.top) + plan.left * pixelBytes;
    if (!plan.resample()) {
        for (int y = 0; y < plan.height; ++y)
            std::memcpy(work.row(y), region + y * input.bytesPerLine, std::size_t(plan.width * pixelBytes));
        return;
    }
    const ResampleShape shape = resampleShapeOf(input.layout);
    const int done = resample(shape, region, plan.width, plan.height, int(input.bytesPerLine), work.data, work.width,
                              work.height, int(work.bytesPerLine));
    if (!done)
        throw EngineError::outOfMemory();
}

} // namespace tess

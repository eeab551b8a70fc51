#include "imageio/run/texture_pictures.h"

#include "engine/engine_error.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/run/block_pictures.h"
#include "imageio/run/picture_views.h"

namespace tess {

std::variant<CapturePlan, PlanRefusal> PlanTexturePictures(const QImage& input, const SelectionRect& selection,
                                                           const TextureSettings& settings)
{
    try {
        return PlanTexture(input.width(), input.height(), selection, settings);
    } catch (const EngineError& error) {
        return error.kind() == EngineErrorKind::Overflow ? PlanRefusal::TooLarge : PlanRefusal::OffPicture;
    }
}

TexturePictures MakeTexturePictures(const QImage& input, const CapturePlan& plan, const TextureSettings& settings,
                                    const RunProgress& progress, int threads)
{
    // The texture keeps the input's depth and transparency.
    TexturePictures made{NewBlockPicture(plan.workWidth, plan.workHeight, input.format()),
                         NewBlockPicture(plan.workWidth, plan.workHeight, input.format()), {}};
    try {
        if (!LayoutOf(input.format()))
            throw EngineError::invalidArgument("The picture is not in a form the run takes");
        if (made.work.isNull() || made.texture.isNull())
            throw EngineError::outOfMemory();
        if (!MakeTexture(viewOf(input), plan, settings, viewOf(made.work), viewOf(made.texture),
                         BestInstructionSet(), progress, threads))
            return {{}, {}, {}, true};
        // An OpenEXR's samples' type goes with them, so that the texture is saved alike.
        // Other texts stay behind: Qt's writers would put them into the file.
        if (const QString samples = input.text(QLatin1StringView(kExrSampleText)); !samples.isEmpty())
            made.texture.setText(QLatin1StringView(kExrSampleText), samples);
        return made;
    } catch (const EngineError& error) {
        return {{}, {}, QString::fromStdString(error.message()), false, QString::fromUtf8(error.what())};
    }
}

// A pixel of the layout for each of the new work picture and texture. The previews
// are painted from these two (a 16-bit or transparent one from a 4-byte copy of each),
// and the resampler's own buffers are a few rows. The method adds its scratch (its row's
// bytes a pixel).
std::uint64_t PeakBytes(const CapturePlan& plan, TextureMethod method, PixelLayout layout)
{
    const LayoutFacts facts = FactsOf(layout);
    const std::uint64_t shown = layout == PixelLayout::Bgrx8 ? 0 : 4;
    const std::uint64_t perPixel = 2 * (std::uint64_t(facts.pixelBytes()) + shown);
    return std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) *
           (perPixel + MethodOf(method).scratchBytes(facts));
}

Result<TextureSeams> MeasureTextureSeams(const TexturePictures& made)
{
    try {
        return TextureSeams{MeasureSeams(viewOf(made.work)), MeasureSeams(viewOf(made.texture))};
    } catch (const EngineError& error) {
        return Failure{QString::fromUtf8(error.what())};
    }
}

std::variant<CapturePlan, PlanRefusal> PlanTextureRun(const QImage& input, const SelectionRect& selection,
                                                      const TextureSettings& settings, std::uint64_t availableMemory)
{
    auto planned = PlanTexturePictures(input, selection, settings);
    if (const CapturePlan* plan = std::get_if<CapturePlan>(&planned);
        plan && PeakBytes(*plan, settings.method, LayoutOf(input.format()).value_or(PixelLayout::Bgrx8)) > availableMemory)
        return PlanRefusal::NoMemory;
    return planned;
}

} // namespace tess

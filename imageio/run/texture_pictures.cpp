#include "imageio/run/texture_pictures.h"

#include "engine/engine_error.h"
#include "engine/even_light.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/run/block_pictures.h"
#include "imageio/run/picture_views.h"

#include <algorithm>

namespace tess {

std::variant<CapturePlan, PlanRefusal> PlanTexturePictures(const QImage& input, const SelectionRect& selection,
                                                           const TextureSettings& settings)
{
    return PlanTexturePictures(input.size(), selection, settings);
}

std::variant<CapturePlan, PlanRefusal> PlanTexturePictures(QSize input, const SelectionRect& selection,
                                                           const TextureSettings& settings)
{
    try {
        return PlanTexture(input.width(), input.height(), selection, settings);
    } catch (const EngineError& error) {
        return error.kind() == EngineErrorKind::Overflow ? PlanRefusal::TooLarge : PlanRefusal::OffPicture;
    }
}

namespace {

Failure FailureOf(const EngineError& error)
{
    return {QString::fromUtf8(error.what()),
            error.kind() == EngineErrorKind::OutOfMemory ? FailureKind::OutOfMemory : FailureKind::Refused};
}

} // namespace

Result<MaterialPictures> MakeMaterialPictures(const std::vector<MaterialInput>& maps, const CapturePlan& plan,
                                              const TextureSettings& settings, const RunProgress& progress,
                                              int threads)
{
    try {
        MaterialPictures made;
        std::vector<MaterialMap> views;
        for (const MaterialInput& map : maps) {
            // Each texture keeps its input's depth and transparency.
            if (!LayoutOf(map.picture.format()))
                throw EngineError::invalidArgument("The picture is not in a form the run takes");
            made.work.push_back(NewBlockPicture(plan.workWidth, plan.workHeight, map.picture.format()));
            made.textures.push_back(NewBlockPicture(plan.workWidth, plan.workHeight, map.picture.format()));
            if (made.work.back().isNull() || made.textures.back().isNull())
                throw EngineError::outOfMemory();
        }
        for (std::size_t i = 0; i < maps.size(); ++i)
            views.push_back({viewOf(maps[i].picture), maps[i].role, viewOf(made.work[i]), viewOf(made.textures[i])});
        if (!MakeMaterial(views, plan, settings, BestInstructionSet(), progress, threads))
            return Failure{QStringLiteral("The run was stopped."), FailureKind::Cancelled};
        // An OpenEXR's samples' type goes with them, so that each texture is saved alike.
        // Other texts stay behind: Qt's writers would put them into the file.
        for (std::size_t i = 0; i < maps.size(); ++i)
            if (const QString samples = maps[i].picture.text(QLatin1StringView(kExrSampleText)); !samples.isEmpty())
                made.textures[i].setText(QLatin1StringView(kExrSampleText), samples);
        return made;
    } catch (const EngineError& error) {
        return FailureOf(error);
    } catch (const std::bad_alloc&) {
        // The lists of pictures and views themselves.
        return FailureOf(EngineError::outOfMemory());
    }
}

Result<TexturePictures> MakeTexturePictures(const QImage& input, const CapturePlan& plan,
                                            const TextureSettings& settings, const RunProgress& progress, int threads)
{
    std::vector<MaterialInput> maps;
    try {
        maps.push_back({input, MapRole::Colour});
    } catch (const std::bad_alloc&) {
        return FailureOf(EngineError::outOfMemory()); // the list of the one map
    }
    Result<MaterialPictures> made = MakeMaterialPictures(maps, plan, settings, progress, threads);
    if (!made)
        return made.failure();
    return TexturePictures{std::move(made.value.work.front()), std::move(made.value.textures.front())};
}

// A pixel of the layout for each of the new work picture and texture. The previews
// are painted from these two (a 16-bit or transparent one from a 4-byte copy of each),
// and the resampler's own buffers are a few rows. The method adds its scratch (its row's
// bytes a pixel); even light's planes are given back before the method begins, so the
// larger of the two counts.
std::uint64_t PeakBytes(const CapturePlan& plan, TextureMethod method, PixelLayout layout, bool evenLight)
{
    const LayoutFacts facts = FactsOf(layout);
    const std::uint64_t shown = layout == PixelLayout::Bgrx8 ? 0 : 4;
    const std::uint64_t perPixel = 2 * (std::uint64_t(facts.pixelBytes()) + shown);
    return std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) *
           (perPixel + std::max(MethodOf(method).scratchBytes(facts), evenLight ? EvenLightScratchBytes(facts) : 0));
}

// Every map's pictures, each map's scratch at once (the maps are applied side by side),
// and a made guide's pixel of the colour's layout.
std::uint64_t MaterialPeakBytes(const CapturePlan& plan, TextureMethod method, const std::vector<MapLayout>& maps,
                                bool evenLight)
{
    std::uint64_t bytes = 0;
    std::vector<MapRole> roles;
    for (const MapLayout& map : maps) {
        bytes += PeakBytes(plan, method, map.layout, evenLight);
        roles.push_back(map.role);
    }
    if (GuideIsMade(method, roles)) {
        const auto colour =
            std::find_if(maps.begin(), maps.end(), [](const MapLayout& m) { return m.role == MapRole::Colour; });
        bytes += std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) *
                 std::uint64_t(FactsOf(colour->layout).pixelBytes());
    }
    return bytes;
}

std::uint64_t MaterialPeakBytes(const CapturePlan& plan, TextureMethod method, const std::vector<MaterialInput>& maps,
                                bool evenLight)
{
    std::vector<MapLayout> layouts;
    for (const MaterialInput& map : maps)
        layouts.push_back({LayoutOf(map.picture.format()).value_or(PixelLayout::Bgrx8), map.role});
    return MaterialPeakBytes(plan, method, layouts, evenLight);
}

Result<TextureSeams> MeasureTextureSeams(const TexturePictures& made)
{
    try {
        return TextureSeams{MeasureSeams(viewOf(made.work)), MeasureSeams(viewOf(made.texture))};
    } catch (const EngineError& error) {
        return FailureOf(error);
    }
}

// A picture is a material of one colour map (whose peak, without a guide, is PeakBytes').
std::variant<CapturePlan, PlanRefusal> PlanTextureRun(const QImage& input, const SelectionRect& selection,
                                                      const TextureSettings& settings, std::uint64_t availableMemory)
{
    return PlanMaterialRun({{input, MapRole::Colour}}, selection, settings, availableMemory);
}

std::variant<CapturePlan, PlanRefusal> PlanMaterialRun(const std::vector<MaterialInput>& maps,
                                                       const SelectionRect& selection, const TextureSettings& settings,
                                                       std::uint64_t availableMemory)
{
    auto planned = PlanTexturePictures(maps.front().picture, selection, settings);
    if (const CapturePlan* plan = std::get_if<CapturePlan>(&planned);
        plan && MaterialPeakBytes(*plan, settings.method, maps, settings.evenLight) > availableMemory)
        return PlanRefusal::NoMemory;
    return planned;
}

} // namespace tess

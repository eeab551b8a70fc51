#include "imageio/run/texture_pictures.h"

#include "engine/engine_error.h"
#include "engine/even_light.h"
#include "imageio/available_memory.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/run/block_pictures.h"
#include "imageio/run/picture_views.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tess {

QString RegionText(const SelectionRect& region)
{
    const auto number = [](double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); };
    return QStringLiteral("%1,%2,%3,%4")
        .arg(number(region.left), number(region.top), number(region.width), number(region.height));
}

QString OutputTooLarge(std::int64_t width, std::int64_t height)
{
    return QStringLiteral("Output size is too large: %1 x %2 pixels, more than the %3 a texture may have")
        .arg(width)
        .arg(height)
        .arg(kMaxTransferPixels);
}

Result<CapturePlan> PlanTexturePictures(const QImage& input, const SelectionRect& selection,
                                        const TextureSettings& settings)
{
    return PlanTexturePictures(input.size(), selection, settings);
}

Result<CapturePlan> PlanTexturePictures(QSize input, const SelectionRect& selection, const TextureSettings& settings,
                                        std::size_t maps)
{
    try {
        return PlanTexture(input.width(), input.height(), selection, settings);
    } catch (const EngineError& error) {
        if (error.kind() == EngineErrorKind::Overflow) {
            // Such a region lies on a picture, so its sides are those of one.
            const bool resized = settings.resize;
            return Failure{OutputTooLarge(resized ? settings.outputWidth : std::int64_t(std::nearbyint(selection.width)),
                                          resized ? settings.outputHeight
                                                  : std::int64_t(std::nearbyint(selection.height))),
                           FailureKind::TooLarge};
        }
        return Failure{QStringLiteral("The region %1 does not lie on the %2 (%3 x %4 pixels)")
                           .arg(RegionText(selection),
                                maps > 1 ? QStringLiteral("pictures") : QStringLiteral("picture"))
                           .arg(input.width())
                           .arg(input.height())};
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
                                              int threads, PicturePool* pool)
{
    try {
        MaterialPictures made;
        std::vector<MaterialMap> views;
        for (const MaterialInput& map : maps) {
            // Each texture keeps its input's depth and transparency.
            if (!LayoutOf(map.picture.format()))
                throw EngineError::invalidArgument("The picture is not in a form the run takes");
            made.work.push_back(NewBlockPicture(plan.workWidth, plan.workHeight, map.picture.format(), pool));
            made.textures.push_back(NewBlockPicture(plan.workWidth, plan.workHeight, map.picture.format(), pool));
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

namespace {

void freePicture(void* picture) { delete static_cast<QImage*>(picture); }

// The pixels of `picture` in a picture of their own, with nothing else of it: no texts,
// resolution or colour space, as a new block picture has, so that the encoders write the
// same bytes as for a texture made apart. The new picture keeps the old one alive.
QImage barePicture(QImage picture)
{
    auto owner = std::make_unique<QImage>(std::move(picture));
    uchar* pixels = owner->bits(); // a copy only if someone else still shares it
    if (!pixels)
        throw EngineError::outOfMemory();
    QImage bare(pixels, owner->width(), owner->height(), owner->bytesPerLine(), owner->format(), freePicture,
                owner.get());
    if (bare.isNull())
        throw EngineError::outOfMemory();
    owner.release(); // the bare picture's to free now
    return bare;
}

} // namespace

Result<std::vector<QImage>> MakeTexturesInPlace(std::vector<MaterialInput> maps, const CapturePlan& plan,
                                                const TextureSettings& settings, const RunProgress& progress,
                                                int threads)
{
    try {
        std::vector<QImage> textures;
        std::vector<PlacedMap> views;
        for (MaterialInput& map : maps) {
            if (!LayoutOf(map.picture.format()))
                throw EngineError::invalidArgument("The picture is not in a form the run takes");
            const QString samples = map.picture.text(QLatin1StringView(kExrSampleText));
            textures.push_back(barePicture(std::move(map.picture)));
            if (!samples.isEmpty())
                textures.back().setText(QLatin1StringView(kExrSampleText), samples);
            views.push_back({viewOf(textures.back()), map.role});
        }
        if (!MakeMaterialInPlace(views, plan, settings, BestInstructionSet(), progress, threads))
            return Failure{QStringLiteral("The run was stopped."), FailureKind::Cancelled};
        return textures;
    } catch (const EngineError& error) {
        return FailureOf(error);
    } catch (const std::bad_alloc&) {
        return FailureOf(EngineError::outOfMemory());
    }
}

Result<TexturePictures> MakeTexturePictures(const QImage& input, const CapturePlan& plan,
                                            const TextureSettings& settings, const RunProgress& progress, int threads,
                                            PicturePool* pool)
{
    std::vector<MaterialInput> maps;
    try {
        maps.push_back({input, MapRole::Colour});
    } catch (const std::bad_alloc&) {
        return FailureOf(EngineError::outOfMemory()); // the list of the one map
    }
    Result<MaterialPictures> made = MakeMaterialPictures(maps, plan, settings, progress, threads, pool);
    if (!made)
        return made.failure();
    return TexturePictures{std::move(made.value.work.front()), std::move(made.value.textures.front())};
}

// A pixel of the layout for each of the new work picture and texture, unless the run
// is made in place. The previews are painted from these two (a 16-bit or transparent
// one from a 4-byte copy of each), and the resampler's own buffers are a few rows. The
// method adds its scratch (its row's bytes a pixel); even light's planes are given back
// before the method begins, so the larger of the two counts.
std::uint64_t PeakBytes(const CapturePlan& plan, TextureMethod method, PixelLayout layout, bool evenLight,
                        RunPictures pictures)
{
    const LayoutFacts facts = FactsOf(layout);
    const std::uint64_t shown = layout == PixelLayout::Bgrx8 ? 0 : 4;
    const std::uint64_t perPixel = pictures == RunPictures::InPlace ? 0 : 2 * (std::uint64_t(facts.pixelBytes()) + shown);
    return std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) *
           (perPixel + std::max(MethodOf(method).scratchBytes(facts), evenLight ? EvenLightScratchBytes(facts) : 0));
}

// Every map's pictures, each map's scratch at once (the maps are applied side by side),
// and a made guide's pixel of the colour's layout.
std::uint64_t MaterialPeakBytes(const CapturePlan& plan, TextureMethod method, const std::vector<MapLayout>& maps,
                                bool evenLight, RunPictures pictures)
{
    std::uint64_t bytes = 0;
    std::vector<MapRole> roles;
    for (const MapLayout& map : maps) {
        bytes += PeakBytes(plan, method, map.layout, evenLight, pictures);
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

Result<SeamMeasure> MeasurePictureSeams(const QImage& picture)
{
    try {
        return MeasureSeams(viewOf(picture));
    } catch (const EngineError& error) {
        return FailureOf(error);
    }
}

Result<TextureSeams> MeasureTextureSeams(const TexturePictures& made)
{
    const Result<SeamMeasure> original = MeasurePictureSeams(made.work);
    if (!original)
        return original.failure();
    const Result<SeamMeasure> seamless = MeasurePictureSeams(made.texture);
    if (!seamless)
        return seamless.failure();
    return TextureSeams{original.value, seamless.value};
}

// A picture is a material of one colour map (whose peak, without a guide, is PeakBytes').
Result<CapturePlan> PlanTextureRun(const QImage& input, const SelectionRect& selection, const TextureSettings& settings,
                                   std::uint64_t availableMemory)
{
    return PlanMaterialRun({{input, MapRole::Colour}}, selection, settings, availableMemory);
}

Result<CapturePlan> PlanMaterialRun(const std::vector<MaterialInput>& maps, const SelectionRect& selection,
                                    const TextureSettings& settings, std::uint64_t availableMemory)
{
    Result<CapturePlan> planned = PlanTexturePictures(maps.front().picture.size(), selection, settings, maps.size());
    if (!planned)
        return planned;
    const CapturePlan& plan = planned.value;
    if (const std::uint64_t peak = MaterialPeakBytes(plan, settings.method, maps, settings.evenLight);
        peak > availableMemory)
        return Failure{NotEnoughMemoryForTextures(maps.size(), plan.workWidth, plan.workHeight, peak, availableMemory),
                       FailureKind::OutOfMemory};
    return planned;
}

const QImage& PatternGuide(const std::vector<MaterialInput>& maps)
{
    for (const MapRole role : {MapRole::Colour, MapRole::Height})
        for (const MaterialInput& map : maps)
            if (map.role == role)
                return map.picture;
    return maps.front().picture;
}

} // namespace tess

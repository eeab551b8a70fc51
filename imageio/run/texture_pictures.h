#pragma once
// The texture run over the program's pictures: allocates the work picture and the
// texture the plan asks for and has the engine fill them (engine/texture_run.h).
//
// Input: the input picture (a held format, picture_result.h), a plan made for its size,
// the settings. Output: both pictures in the input's format, the texture with the
// input's note of its OpenEXR samples' type (exr_codec.h), or the failure: of kind
// OutOfMemory when a picture, or any memory the engine needs on the way, cannot be
// allocated, Cancelled when `progress` asked the run to stop, Refused with the engine's
// description when it refuses; nothing is thrown.
// Nothing the caller holds is touched, so a failed run leaves the old texture as it was.
// PeakBytes tells what a run of a method adds at its peak while the caller still holds
// the work picture and texture it replaces. PlanTextureRun is the check before a run that the
// window and the command line share: the plan, then that peak against the memory there
// is (AvailableMemoryBytes, or what the caller counts as free), failing as OutOfMemory
// in NotEnoughMemoryForTextures' words (available_memory.h).
//
// A material's maps (engine/map_roles.h) go through one run together: MakeMaterialPictures
// makes a work picture and a texture for each, in its own format, every map tiling as the
// others do (MakeMaterial in engine/texture_run.h); its failures are MakeTexturePictures'.
// The maps are of one size, which the caller checks (naming the one that is not) before
// planning; MaterialPeakBytes and PlanMaterialRun count every map, and the guide made for
// a colour with a height.
#include "engine/seam_meter.h"
#include "engine/texture_run.h"
#include "imageio/result.h"
#include "imageio/run/block_pictures.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace tess {

// PlanTexture for this input, or an input of this size, as a result: a region that
// does not lie on the picture is Refused ("The region L,T,W,H does not lie on the
// picture (W x H pixels)", "pictures" for the `maps` of a material), a texture larger
// than the program makes (more than kMaxTransferPixels) is TooLarge (OutputTooLarge's
// words, with the output size asked for, else the region's).
Result<CapturePlan> PlanTexturePictures(const QImage& input, const SelectionRect& selection,
                                        const TextureSettings& settings);
Result<CapturePlan> PlanTexturePictures(QSize input, const SelectionRect& selection, const TextureSettings& settings,
                                        std::size_t maps = 1);

// A region as the user writes it: "left,top,width,height", whole numbers in full.
QString RegionText(const SelectionRect& region);

// Why a texture of this size is not made: "Output size is too large: W x H pixels, more
// than the N a texture may have".
QString OutputTooLarge(std::int64_t width, std::int64_t height);

struct TexturePictures {
    QImage work;    // the captured region, as it was
    QImage texture; // the work picture made to tile by the settings' method: Mirror
                    // blends its edges, Smooth removes its smooth component, Cut
                    // switches to the opposite edge along a path
};

// The seam meter of the region as it was (the work picture) and of the texture made from it.
struct TextureSeams {
    SeamMeasure original;
    SeamMeasure seamless;
};

// Fails as OutOfMemory when the meter finds no memory for its rows.
Result<TextureSeams> MeasureTextureSeams(const TexturePictures& made);
Result<SeamMeasure> MeasurePictureSeams(const QImage& picture);

// `progress` is MakeTexture's: reports between slices of the work, false to stop.
// `threads` is MakeTexture's too: the most threads the run may use, the calling one
// included (0: every usable core, ThreadsFor); the texture is the same for any number.
// `pool`, where given, holds blocks kept for the new pictures (block_pictures.h).
Result<TexturePictures> MakeTexturePictures(const QImage& input, const CapturePlan& plan,
                                            const TextureSettings& settings, const RunProgress& progress = {},
                                            int threads = 0, PicturePool* pool = nullptr);

// Whether a run makes its work picture and texture apart from the input, or makes the
// texture in the input's own memory (MakeTexturesInPlace).
enum class RunPictures { Apart, InPlace };

std::uint64_t PeakBytes(const CapturePlan& plan, TextureMethod method = TextureMethod::Mirror,
                        PixelLayout layout = PixelLayout::Bgrx8, bool evenLight = false,
                        RunPictures pictures = RunPictures::Apart);

Result<CapturePlan> PlanTextureRun(const QImage& input, const SelectionRect& selection, const TextureSettings& settings,
                                   std::uint64_t availableMemory);

struct MaterialInput {
    QImage picture;
    MapRole role = MapRole::Colour;
};

struct MaterialPictures {
    std::vector<QImage> work;     // one a map, in the order of the inputs
    std::vector<QImage> textures; // the same
};

Result<MaterialPictures> MakeMaterialPictures(const std::vector<MaterialInput>& maps, const CapturePlan& plan,
                                              const TextureSettings& settings, const RunProgress& progress = {},
                                              int threads = 0, PicturePool* pool = nullptr);

std::uint64_t MaterialPeakBytes(const CapturePlan& plan, TextureMethod method, const std::vector<MaterialInput>& maps,
                                bool evenLight = false);

// The same for maps known by their layouts alone, as a picture's header tells them before
// it is decoded.
struct MapLayout {
    PixelLayout layout = PixelLayout::Bgrx8;
    MapRole role = MapRole::Colour;
};

std::uint64_t MaterialPeakBytes(const CapturePlan& plan, TextureMethod method, const std::vector<MapLayout>& maps,
                                bool evenLight = false, RunPictures pictures = RunPictures::Apart);

// MakeMaterialPictures where the plan takes the maps' pictures whole at 1 : 1
// (IsWholePicture, engine/texture_run.h): each map's picture, given up by the caller,
// becomes its texture in its own memory (MakeMaterialInPlace), byte for byte the
// texture MakeMaterialPictures makes, and no work picture is made; so the run's peak is
// the pictures and the method's scratch alone (RunPictures::InPlace). A picture the
// caller still shares is copied first. The textures carry nothing else of their
// pictures but the OpenEXR samples' type, as a texture made apart. Its failures are
// MakeMaterialPictures', the pictures then lost.
Result<std::vector<QImage>> MakeTexturesInPlace(std::vector<MaterialInput> maps, const CapturePlan& plan,
                                                const TextureSettings& settings, const RunProgress& progress = {},
                                                int threads = 0);

// PlanTextureRun for the material, from the first map's size; `maps` holds one at least.
Result<CapturePlan> PlanMaterialRun(const std::vector<MaterialInput>& maps, const SelectionRect& selection,
                                    const TextureSettings& settings, std::uint64_t availableMemory);

// The map whose pattern "Fit region to pattern" measures: the one the plan is guided by
// (the first colour, else the first height, else the first map); `maps` holds one at least.
const QImage& PatternGuide(const std::vector<MaterialInput>& maps);

} // namespace tess

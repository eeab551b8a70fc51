#pragma once
// The texture run over the program's pictures: allocates the work picture and the
// texture the plan asks for and has the engine fill them (engine/texture_run.h).
//
// Input: the input picture (Format_RGB32), a plan made for its size, the settings.
// Output: both pictures, or null pictures and the reason: "Out of memory" style when a
// picture cannot be allocated, the engine's own message when it refuses. Nothing the
// caller holds is touched, so a failed run leaves the old texture as it was.
// PeakBytes tells what a run adds at its peak while the caller still holds the work
// picture and texture it replaces, for the caller's check against the memory there is.
#include "engine/texture_run.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <variant>

namespace tess {

// Why a texture cannot be planned: larger than the program makes, or a region that does
// not lie on the picture.
enum class PlanRefusal { TooLarge, OffPicture };

// PlanTexture for this input, with its refusal given back rather than thrown.
std::variant<CapturePlan, PlanRefusal> PlanTexturePictures(const QImage& input, const SelectionRect& selection,
                                                           const TextureSettings& settings);

struct TexturePictures {
    QImage work;            // the captured region, unblended
    QImage texture;         // the work picture with its edges blended
    QString error;          // why there are none, unless the run was stopped
    bool stopped = false;   // `progress` asked the run to stop
    explicit operator bool() const { return !texture.isNull(); }
};

// `progress` is MakeTexture's: reports between slices of the work, false to stop.
TexturePictures MakeTexturePictures(const QImage& input, const CapturePlan& plan, const TextureSettings& settings,
                                    const RunProgress& progress = {});

std::uint64_t PeakBytes(const CapturePlan& plan);

} // namespace tess

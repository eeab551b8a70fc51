#include "imageio/texture_pictures.h"

#include "engine/engine_error.h"
#include "imageio/picture_views.h"

namespace tess {

TexturePictures MakeTexturePictures(const QImage& input, const CapturePlan& plan, const TextureSettings& settings)
{
    TexturePictures made{QImage(plan.workWidth, plan.workHeight, QImage::Format_RGB32),
                         QImage(plan.workWidth, plan.workHeight, QImage::Format_RGB32), {}};
    try {
        if (made.work.isNull() || made.texture.isNull())
            throw EngineError::outOfMemory();
        MakeTexture(viewOf(input), plan, settings, viewOf(made.work), viewOf(made.texture));
        return made;
    } catch (const EngineError& error) {
        return {{}, {}, QString::fromStdString(error.message())};
    }
}

// Four bytes a pixel each: the work picture and the texture being made, and the old
// texture and work picture still shown until the new ones replace them; the two 3 x 3
// previews, nine times a picture each, old and new.
std::uint64_t PeakBytes(const CapturePlan& plan)
{
    constexpr std::uint64_t kBytesPerWorkPixel = 4 * (1 + 1 + 1 + 1 + 9 + 9 + 9 + 9);
    return std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) * kBytesPerWorkPixel;
}

} // namespace tess

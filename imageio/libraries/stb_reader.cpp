/*
 * Decodes a picture held in memory with stb_image in two passes: the header alone yields the size
 * for SizeRefusal to judge, then the pixels are decoded and copied into a QImage.
 */
#include "imageio/libraries/stb_reader.h"

#include "imageio/picture_result.h"
#include "imageio/run/block_pictures.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tess {

Result<QImage> ReadWithStb(const QByteArray& bytes, const char* name)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.constData());
    // stb_image takes an int length, so a longer array is cut at INT_MAX instead of wrapping
    // negative.
    const int length = int(std::min<qsizetype>(bytes.size(), INT_MAX));
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return Failure{QStringLiteral("The %1 picture's header cannot be read: %2.")
                           .arg(QLatin1StringView(name), QString::fromLatin1(stbi_failure_reason()))};
    // A top-down BMP's height is negative, and stb_image's header reader passes it on.
    height = std::abs(height);
    if (QString refusal = SizeRefusal(width, height); !refusal.isEmpty())
        return Failure{refusal};
    // The final 4 forces RGBA output whatever `channels` reports; the unique_ptr frees the buffer
    // on every return.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels)
        return Failure{QStringLiteral("The %1 picture cannot be decoded: %2.")
                           .arg(QLatin1StringView(name), QString::fromLatin1(stbi_failure_reason()))};
    // Copied out of stb_image's buffer into a picture block, whose pages fault in cheaply.
    QImage picture = NewBlockPicture(width, height, QImage::Format_RGBA8888);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    // One copy suffices because four-byte pixels leave no row padding: 3 pixels make 12 bytes. The
    // size_t casts keep the product from overflowing int.
    std::memcpy(picture.bits(), pixels.get(), std::size_t(width) * std::size_t(height) * 4);
    return picture;
}

} // namespace tess

#include "imageio/formats/tga_rle.h"

#include "imageio/atomic_save.h"

#include <stb_image_write.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace tess {
namespace {

void Append(void* context, void* data, int size)
{
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

void CompressTga()
{
    static std::once_flag once;
    std::call_once(once, [] { stbi_write_tga_with_rle = 1; });
}

} // namespace

Done WriteRleTga(const QImage& picture, QIODevice& device)
{
    CompressTga();
    const bool alpha = picture.format() == QImage::Format_ARGB32;
    const int width = picture.width(), height = picture.height(), samples = alpha ? 4 : 3;
    // stb takes packed R, G, B (and A) rows, top row first.
    std::vector<std::uint8_t> packed(std::size_t(width) * std::size_t(height) * std::size_t(samples));
    std::uint8_t* out = packed.data();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            *out++ = std::uint8_t(qRed(row[x]));
            *out++ = std::uint8_t(qGreen(row[x]));
            *out++ = std::uint8_t(qBlue(row[x]));
            if (alpha)
                *out++ = std::uint8_t(qAlpha(row[x]));
        }
    }
    QByteArray file;
    if (!stbi_write_tga_to_func(Append, &file, width, height, samples, packed.data()))
        return Failure{QStringLiteral("The TGA file cannot be encoded.")};
    return WriteBytes(device, file);
}

} // namespace tess

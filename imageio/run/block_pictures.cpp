#include "imageio/run/block_pictures.h"

#include "engine/picture_blocks.h"

#include <limits>
#include <new>

namespace tess {

QImage NewBlockPicture(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return {};
    // Rows padded to 32 bits, as QImage pads its own.
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height)
        return {};
    void* block = AllocatePictureBlock(std::size_t(bytesPerLine) * std::size_t(height));
    if (!block)
        return {};
    try {
        QImage picture(static_cast<uchar*>(block), width, height, qsizetype(bytesPerLine), format, FreePictureBlock, block);
        if (picture.isNull())
            FreePictureBlock(block);
        return picture;
    } catch (const std::bad_alloc&) { // no memory for the picture's own record
        FreePictureBlock(block);
        return {};
    }
}

} // namespace tess

/*
 * Moves whole pictures between a top-down view and a bottom-up buffer by mirroring the row index,
 * and keeps the bitmap header in step. Both transfers catch EngineError themselves, so a failure
 * reaches the caller only through the sink, and whatever was assigned before the throw stays.
 */
#include "engine/mod_bitmap.h"

#include "engine/engine_error.h"
#include "engine/pixel_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tess {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Subtracts in 64 bits so the lowest int is refused instead of wrapping. A size of 0 passes as -1,
// which the allocation then refuses.
std::int32_t upperBound(int size)
{
    const std::int64_t bound = std::int64_t(size) - 1;
    if (bound < std::numeric_limits<std::int32_t>::min())
        throw EngineError::overflow();
    return std::int32_t(bound);
}

} // namespace

void ModBitmap::ReadPixels(ConstTopDownBgrxView picture, BottomUpBgrxBuffer& buffer)
{
    try {
        BufMaxX = upperBound(picture.width);
        BufMaxY = upperBound(picture.height);
        // Drops the old pixels first, so two pictures never occupy memory together; if the
        // allocation throws, the buffer stays empty.
        buffer = BottomUpBgrxBuffer();
        buffer = BottomUpBgrxBuffer::allocate(BufMaxX, BufMaxY);

        DibHeader.bitsPerPixel = 32;
        DibHeader.compression = 0;
        DibHeader.planes = 1;
        DibHeader.headerSize = sizeof(DibHeaderRecord);
        DibHeader.width = BufMaxX + 1;
        DibHeader.height = BufMaxY + 1;

        if (!picture.data)
            return; // nothing to copy: the buffer stays black, as a read of nothing leaves it
        const int height = buffer.height();
        const std::size_t rowBytes = std::size_t(buffer.width()) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer.row(y), picture.row(height - 1 - y), rowBytes);
    } catch (const EngineError& error) {
        sink_(error.message());
    }
}

void ModBitmap::WritePixels(const BottomUpBgrxBuffer& buffer, TopDownBgrxView picture)
{
    try {
        // An unallocated buffer throws here, before the header changes.
        const std::int32_t width = buffer.maxX() + 1;
        const std::int32_t height = buffer.maxY() + 1;
        DibHeader.width = width;
        DibHeader.height = height;

        // Rounds the row up to whole 32-bit units: width 3 gives 96 + 31 = 127 bits, masked to 96,
        // or 12 bytes. The widest row accepted is 67,108,863 pixels.
        const std::int64_t rowBits = std::int64_t(width) * 32 + 31;
        if (rowBits > kInt32Max)
            throw EngineError::overflow();
        const std::int64_t rowBytes = (rowBits & ~std::int64_t(31)) / 8;
        const double imageSize = double(height) * double(rowBytes);
        if (imageSize > kInt32Max)
            throw EngineError::overflow();
        DibHeader.imageSize = std::uint32_t(imageSize);

        if (!picture.data)
            return;
        // With 3 buffer rows and a picture of 2, buffer rows 2 and 1 are painted and row 0 is left
        // out.
        const int rows = std::min(height, picture.height);
        const std::size_t pixels = std::size_t(std::min(width, picture.width));
        for (int r = 0; r < rows; ++r)
            copyPixelsSettingFourthByte(picture.row(r), buffer.row(height - 1 - r), pixels, 0xFF);
    } catch (const EngineError& error) {
        sink_(error.what());
    }
}

} // namespace tess

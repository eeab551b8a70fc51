/*
 * Creates zero-filled pixel buffers from inclusive upper bounds and reports those bounds back,
 * throwing where there are none.
 */
#include "engine/pixel_buffer.h"

#include "engine/engine_error.h"

#include <limits>

namespace tess {

BottomUpBgrxBuffer BottomUpBgrxBuffer::allocate(std::int32_t maxX, std::int32_t maxY)
{
    if (maxX < 0 || maxY < 0)
        throw EngineError::subscriptOutOfRange();
    // Widened before adding 1, so the largest bound cannot overflow; it becomes 2^31 and is
    // refused below.
    const std::size_t width = std::size_t(maxX) + 1;
    const std::size_t height = std::size_t(maxY) + 1;
    // The side checks run before the product, and the last limit keeps the byte count within
    // ptrdiff_t.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()
        || width * height > std::numeric_limits<std::ptrdiff_t>::max() / 4)
        throw EngineError::overflow();
    BottomUpBgrxBuffer buffer;
    buffer.bytes_.reset(static_cast<std::uint8_t*>(std::calloc(width * height, 4)));
    if (!buffer.bytes_)
        throw EngineError::outOfMemory();
    // Sizes are set only once the memory exists.
    buffer.width_ = int(width);
    buffer.height_ = int(height);
    return buffer;
}

std::int32_t BottomUpBgrxBuffer::maxX() const
{
    if (!hasBounds())
        throw EngineError::subscriptOutOfRange();
    return width_ - 1;
}

std::int32_t BottomUpBgrxBuffer::maxY() const
{
    if (!hasBounds())
        throw EngineError::subscriptOutOfRange();
    return height_ - 1;
}

} // namespace tess

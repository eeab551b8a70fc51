#include "engine/tile_pixels.h"

#include "engine/engine_error.h"
#include "engine/pixel_rows.h"

#include <cstring>
#include <limits>

namespace tess {
namespace {

std::int32_t tiledUpperBound(std::int32_t maxIndex)
{
    const std::int64_t bound = 3 * (std::int64_t(maxIndex) + 1) - 1;
    if (bound > std::numeric_limits<std::int32_t>::max())
        throw EngineError::overflow();
    return std::int32_t(bound);
}

} // namespace

BottomUpBgrxBuffer TilePixels(const BottomUpBgrxBuffer& source)
{
    BottomUpBgrxBuffer tiled =
        BottomUpBgrxBuffer::allocate(tiledUpperBound(source.maxX()), tiledUpperBound(source.maxY()));
    const std::size_t width = std::size_t(source.width());
    const std::size_t rowBytes = width * 4;

    // The first band of H rows: each source row three times over, reserved bytes 0.
    for (int y = 0; y < source.height(); ++y) {
        std::uint8_t* row = tiled.row(y);
        copyPixelsSettingFourthByte(row, source.row(y), width, 0);
        std::memcpy(row + rowBytes, row, rowBytes);
        std::memcpy(row + 2 * rowBytes, row, rowBytes);
    }
    // Rows carry no padding, so that band is one block; the other two bands repeat it.
    const std::size_t bandBytes = tiled.byteCount() / 3;
    std::memcpy(tiled.row(source.height()), tiled.data(), bandBytes);
    std::memcpy(tiled.row(2 * source.height()), tiled.data(), bandBytes);
    return tiled;
}

} // namespace tess

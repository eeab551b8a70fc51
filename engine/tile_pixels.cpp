/*
 * Fills the target in two passes: the first rows are built from source pixels, the rest copied
 * from finished target rows, so the order of the passes matters.
 */
#include "engine/tile_pixels.h"

#include "engine/engine_error.h"

#include <algorithm>
#include <cstring>

namespace tess {
namespace {

// One target row: the source row once, then what is already written copied after
// itself, doubling each time, until the row is full.
void tileRow(const std::uint8_t* sourceRow, std::size_t sourceBytes, std::uint8_t* targetRow, std::size_t targetBytes)
{
    std::size_t written = std::min(sourceBytes, targetBytes);
    std::memcpy(targetRow, sourceRow, written);
    while (written < targetBytes) {
        // Every copy starts a whole number of source rows in, which keeps the pattern in phase: 12
        // source bytes fill 40 as 12, 24, 40. The cap at `written` keeps memcpy's ranges apart.
        const std::size_t more = std::min(written, targetBytes - written);
        std::memcpy(targetRow + written, targetRow, more);
        written += more;
    }
}

} // namespace

void TilePixels(ConstTopDownBgrxView source, TopDownBgrxView target)
{
    if (!source.hasPixels())
        throw EngineError::invalidArgument("There is no picture to tile");
    if (!target.hasPixels())
        return;
    if (!source.wellFormed() || !target.wellFormed())
        throw EngineError::invalidArgument("The rows of a picture to tile overlap one another");
    const std::size_t sourceBytes = std::size_t(source.width) * 4;
    const std::size_t targetBytes = std::size_t(target.width) * 4;
    const int distinctRows = std::min(source.height, target.height);
    for (int y = 0; y < distinctRows; ++y)
        tileRow(source.row(y), sourceBytes, target.row(y), targetBytes);
    // Row y - source.height is already complete: with heights 3 and 8, row 3 copies row 0 and row
    // 6 copies row 3.
    for (int y = distinctRows; y < target.height; ++y)
        std::memcpy(target.row(y), target.row(y - source.height), targetBytes);
}

} // namespace tess

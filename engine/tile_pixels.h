#pragma once
// TilePixels: a W x H pixel buffer laid out three across and three down.
//
// Input: a filled buffer. Output: a new buffer of 3W x 3H pixels whose pixel (X, Y)
// has the blue, green and red of source pixel (X mod W, Y mod H) and a reserved byte
// of 0. The source is only read. Errors (EngineError): a source that was never filled
// ("Subscript out of range"), a tiled size beyond a 32-bit bound ("Overflow") or
// memory the system refuses ("Out of memory"). Drawing the result is the caller's.
#include "engine/pixel_buffer.h"

namespace tess {

BottomUpBgrxBuffer TilePixels(const BottomUpBgrxBuffer& source);

} // namespace tess

#pragma once
// TilePixels: a picture laid side by side and above itself, as far as a target reaches.
//
// Input: a source view of W x H pixels and a target view of any size. Output: every
// target pixel (x, y) holds the four bytes of source pixel (x mod W, y mod H), the X
// byte as it is; nothing else of the target (row padding, pixels outside the view) is
// written. Each distinct target row is built once, by whole runs of source pixels,
// and every later row with the same source row is a copy of it. Errors (EngineError):
// a source without pixels, and a view whose rows overlap, refused before anything is
// written. A target without pixels is left alone. Keeping the two views apart is the
// caller's; either may run bottom-up (negative bytesPerLine), the target's rows then
// following the source's in the order each view gives them.
#include "engine/bgrx_views.h"

namespace tess {

void TilePixels(ConstTopDownBgrxView source, TopDownBgrxView target);

} // namespace tess

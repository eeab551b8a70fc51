#pragma once
// Normal maps through the methods that mix or resample (map_roles.h, normal_pixels.h).
//
// RenormaliseNormals makes every pixel's vector unit length again, for what mixes
// lanes on their own (the resampler, the smooth method).
//
// BlendNormalEdges is BlendEdges (blend_edges.h) for a normal map: the same bands,
// partners, order of passes and weights d / band and (band - d) / band, but each pixel
// and its partner are mixed as vectors, the partner's X negated in the band of columns
// (mirrored left-right) and its Y in the band of rows (mirrored top-bottom), and the
// mix renormalised. Strengths are refused as BlendEdges refuses them, and so is a
// layout without three colour lanes; a view without pixels is left alone.
#include "engine/blend_edges.h"
#include "engine/picture_view.h"

#include <cstdint>

namespace tess {

void RenormaliseNormals(PictureView picture);

void BlendNormalEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
                      HorizontalEdge horizontalEdge);

} // namespace tess

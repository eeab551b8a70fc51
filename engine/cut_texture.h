#pragma once
// CutEdges: makes a picture tile without a visible seam, in place, by a minimum-error
// boundary cut (Efros and Freeman, "Image Quilting for Texture Synthesis and Transfer",
// 2001) inside each band, rather than a cross-fade.
//
// Input: a view of the picture as seen, the strengths and edges of BlendEdges, whose
// bands and partners it keeps: a band of BandWidth(sH, W) columns at the Left or
// Right edge, each pixel at distance d from the edge paired with the pixel at the same
// distance from the opposite edge (its mirror partner); then the band of
// BandWidth(sV, H) rows at the Top or Bottom edge, on the horizontal pass's result.
// Inside a band each row (column) switches from the partner, at the edge, to its own
// pixels further in, at a boundary b that runs along the band as the path of least
// error found by dynamic programming: b moves at most one pixel per row, and costs
//   cost(b) = sum of e(d) for d = b-h-1 .. b+h,   e(d) = sum over B, G, R of (own - partner)^2,
// b in h+1 .. band-h, with the feather's half width h = min(1, (band - 1) / 2). Across
// the path the switch is a short feather: with k = clamp(d - b + h + 1, 0, 2h + 1) the
// pixel becomes (k * own + (2h + 1 - k) * partner) / (2h + 1), in whole numbers, rounded
// to nearest (an odd divisor leaves no halves to break). So the pixel at the edge is its partner, as
// in the blend, and the wrap is as continuous as the blend's; everything else is a
// whole pixel of the picture or a mix of two neighbouring ones. The X sample is never read or written;
// a band of 0 changes nothing.
//
// Layouts: at the view's sample size; e sums the colour lanes (the one grey lane),
// and with alpha the colours premultiplied, c * a / max rounded to nearest, plus the
// alpha lane: e = sum (po - pp)^2 + (ao - ap)^2, exact in 64 bits. Where a band is so
// long that its path's total could pass 2^63 - 1 (only at 16 bits, past 1.3e8 lines),
// every e drops the fewest low bits that keep it within. The partner taken whole is
// its colour and alpha; in the feather alpha mixes as above and colours premultiplied,
// (k co ao + (2h+1-k) cp ap) / (k ao + (2h+1-k) ap) rounded half to even, or as above
// where the two alphas are equal (they cancel) or the divisor is 0. Float samples take
// the same formulas in double, premultiplied as c * a, neither rounded nor clamped; their
// errors and path costs are doubles.
//
// Plan and apply: PlanCut finds both paths from a guide picture, the path of the band of
// rows from the guide as the band of columns' cut leaves it, without writing anything;
// ApplyCut cuts any map of the guide's size along them, so every map of a material is
// cut in the same place. For a colour map (MapRole::Colour, and alike for height and
// masks) the pixels are as above; for a normal map (map_roles.h) a partner taken whole
// has its X negated in the band of columns and its Y in the band of rows (its lane c
// becomes max - c), and the feather mixes the two as vectors, renormalised
// (normal_pixels.h). CutEdges is the two on one picture, its own guide.
//
// Instruction sets: the errors, the path search and the partners taken whole run in
// kernels of the set asked for (cut_kernels.h), the same paths and bytes on each.
//
// Errors: a strength outside 0..100 or an instruction set this processor lacks is
// refused (EngineError) before anything changes, and so is a map of another size than
// the plan's, or a normal map without three colour lanes. The path's moves take a byte
// per pixel of a band while it is planned; memory not found for them is EngineError
// "Out of memory", before anything is written. A view without pixels is left alone.
#include "engine/blend_edges.h"
#include "engine/map_roles.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tess {

struct TextureSettings;

struct CutPlan {
    int width = 0, height = 0; // of the guide, and so of every map
    VerticalEdge verticalEdge = VerticalEdge::Bottom;
    HorizontalEdge horizontalEdge = HorizontalEdge::Right;
    int columns = 0, rows = 0;   // the two bands' widths
    std::vector<int> columnPath; // per row, the boundary's position in the band of columns
    std::vector<int> rowPath;    // per column, in the band of rows
};

CutPlan PlanCut(ConstPictureView guide, const TextureSettings& settings, int threads = 1,
                InstructionSet set = BestInstructionSet());
void ApplyCut(PictureView map, MapRole role, const CutPlan& plan, const TextureSettings& settings,
              InstructionSet set = InstructionSet::Portable, int threads = 1);

void CutEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
              HorizontalEdge horizontalEdge);

// The path of least total cost through `steps` x `positions` costs (row-major: the
// costs of step i at cost[i * positions + p]), moving at most one position per step;
// one position per step. Of equal paths: the lowest position at the last step, and
// from there back, staying before moving down before moving up. Memory not found for
// the moves is EngineError "Out of memory".
std::vector<int> MinimumErrorPath(std::span<const std::int64_t> cost, int steps, int positions);

} // namespace tess

#pragma once
// The patch method: makes a picture tile by rebuilding its wrap seams from the picture's
// own patches, in two steps, so that one decision can be made on a guide picture and
// applied to any picture of its size.
//
// The band. On the torus the picture tiles on, the two wrap seams cross; the band is the
// pixels near either of them: the bandColumns = BandWidth(sH, W) columns across the
// left-right wrap (bandColumns - bandColumns / 2 at the right edge, bandColumns / 2 at
// the left) and the bandRows = BandWidth(sV, H) rows across the top-bottom wrap (the
// larger half at the bottom). Shifted by half a tile on both axes, this is a cross in
// the middle of the tile. Every pixel outside the band, the rectangle
// [bandColumns / 2, W - (bandColumns - bandColumns / 2)) x [bandRows / 2, H - (bandRows -
// bandRows / 2)) of the picture, is kept; the band is made anew from patches that lie
// wholly in the kept rectangle, so no mirror image reaches it and the output has the
// input's size. The edges of TextureSettings are not used: a band has no side.
//
// PlanPatch finds, for every pixel of the band, the kept patch most like the one
// centred on it: a nearest-neighbour field of 7 x 7 patches (smaller where the kept
// rectangle is narrower) found by PatchMatch (Barnes et al., 2009) and voted together coarse to
// fine (Wexler, Shechtman and Irani, 2007) on a pyramid of halved pictures, the band's
// patches reading across the wraps. Patches are compared by the sum of absolute
// differences of 8-bit samples (colours premultiplied by alpha, and alpha), in
// integers, plus what the source costs: by the difference alone the calmest patches,
// which differ little from anything, would win again and again and the band would come
// out calmer than the photo. A source pays how far its patch's activity (the sum of
// each sample's absolute difference to its right and lower neighbour) falls below the
// mean of the sources', and, on the levels above the finest, a level a sample of its
// patch for every other band pixel that takes it as the field stood before the pass.
// Randomness comes from a counter-based generator keyed by the seed, the
// level, the sweep, the pixel and the draw, and the work is cut into fixed tiles of the
// picture, updated in two checkerboard passes, so the plan is the same for any number
// of threads.
//
// ApplyPatch makes the band of `texture` from the texture's own kept pixels: each band
// pixel p copies the pixel of its most coherent source. Each band pixel q within the
// radius (on the torus) names the pixel at source(q) + (p - q); the one named most often
// is taken, p's own source where it is among those, else the first of them in the order
// of the offsets p - q, row by row from (-radius, -radius). Averaging the named pixels
// would soften every joint and every patch whose neighbours disagree by a pixel; copying
// keeps the photo's detail, and where the field is coherent every patch names the same
// pixel anyway. (The coarser levels of the plan do average, which lets their fields
// settle; the finest level's picture is made as ApplyPatch makes it.) PlanPatch makes
// that choice, which depends on the field alone, once: the plan's copies name each band
// pixel's pixel, so a material's maps only copy.
//
// The rim, the band's four outermost rings, joins the copies to the kept pixels by a
// cut instead of a blend, which would mix two unrelated textures and lose detail: the
// band pixels there still hold the picture's own pixels, which continue the kept ones
// (the picture's own seam lies in the band's middle), and each line across the rim
// keeps its first plan.cuts rings as they are and copies the rest. PlanPatch chooses the
// cuts on the guide as the connected path of least error (image quilting, Efros and
// Freeman, 2001): along each side of the kept rectangle, neighbouring lines keep within
// one ring of each other, a line keeping d rings costs the sum of absolute differences
// between the guide's pixel at ring d and its copy (8-bit lanes as above), the least
// total is taken and ties go to fewer rings. A line never keeps rings up to its band's
// middle. Where the two bands cross, a rim pixel keeps its own value below the fewer
// rings of the two lines that end beside it.
//
// The X sample is never read or written. Every layout, at its own depth. Besides each
// band pixel's own value only kept pixels are read, so the band is made in place.
//
// Errors (EngineError): a strength outside 0..100, a seed below 0, a plan that does not
// fit the texture (its size, its band, its radius above 3, a source whose patch leaves
// the kept rectangle, a copy from outside it, a cut deeper than its line allows) are
// invalid arguments, refused before anything changes; memory not found is "Out of
// memory", before anything changes. A view without pixels gives an empty plan, and is
// left alone. `threads` is the most threads a call may use (0: every usable core).
#include "engine/picture_view.h"

#include <cstdint>
#include <vector>

namespace tess {

struct TextureSettings;

// A pixel of the kept rectangle, in the picture's coordinates.
struct PatchSource {
    std::int32_t x = 0, y = 0;
    bool operator==(const PatchSource&) const = default;
};

struct PatchPlan {
    int width = 0, height = 0;
    int bandColumns = 0, bandRows = 0;
    int radius = 0; // of the patches: 2 radius + 1 pixels a side
    // One a band pixel, the centre of the kept patch matched to the one centred on it, in
    // the order of the shifted tile: its rows from the first band row at the bottom of
    // the picture (y = H - (bandRows - bandRows / 2)) downwards around the wrap, each row
    // from the first band column at the right edge rightwards around the wrap; a row of
    // the band across the top-bottom wrap holds W pixels, any other bandColumns.
    std::vector<PatchSource> sources;
    // One a line across the band's rim, how many of its rings (0..4) keep their own
    // pixels: the lines along the kept rectangle's top, its bottom, its left and its
    // right edge, each from the rectangle's first column (row).
    std::vector<std::uint8_t> cuts;
    // What ApplyPatch does with each band pixel, in the order of the sources, as the field
    // and the cuts decide it: the kept pixel it copies, or kKeepsOwn on the kept side of
    // the rim's cut.
    std::vector<PatchSource> copies;
};

inline constexpr PatchSource kKeepsOwn{-1, -1};

// The bytes a pixel of the picture PlanPatch and ApplyPatch may need besides the
// picture, the plan included, at most (at strength 100).
std::uint64_t PatchScratchBytes();

PatchPlan PlanPatch(ConstPictureView guide, const TextureSettings& settings, int threads = 0);
void ApplyPatch(const PatchPlan& plan, PictureView texture, int threads = 0);

} // namespace tess

#include "engine/texture_methods.h"

#include "engine/cut_texture.h"
#include "engine/even_light.h"
#include "engine/normal_maps.h"
#include "engine/normal_pixels.h"
#include "engine/patch_texture.h"
#include "engine/smooth_texture.h"
#include "engine/texture_run.h"

namespace tess {
namespace {

// Mirror decides nothing a guide could tell: its bands follow from the settings and
// the size alone. A normal map's bands mix as vectors.
NoDecision planMirror(ConstPictureView, const TextureSettings&, int) { return {}; }

void applyMirror(PictureView map, MapRole role, const NoDecision&, const TextureSettings& s, InstructionSet set, int)
{
    if (FactsOf(role).normal)
        BlendNormalEdges(map, s.verticalStrength, s.horizontalStrength, s.verticalEdge, s.horizontalEdge);
    else
        BlendEdges(map, s.verticalStrength, s.horizontalStrength, s.verticalEdge, s.horizontalEdge, set);
}

// Smooth works on each map alone: what it removes is that map's own slow change.
NoDecision planSmooth(ConstPictureView, const TextureSettings&, int) { return {}; }

// With even light its edges' mean disagreement is closed near the wrap, not spread as a
// ramp that would darken a course of a regular pattern.
void applySmooth(PictureView map, MapRole role, const NoDecision&, const TextureSettings& s, InstructionSet,
                 int threads)
{
    if (FactsOf(role).normal)
        CheckNormalLayout(map.layout);
    SmoothTexture(map, threads, !s.evenLight);
    if (s.evenLight)
        CloseMeanSteps(map, s.lightRadius);
    if (FactsOf(role).normal)
        RenormaliseNormals(map);
}

// Cut searches its paths on the processor's best instruction set (the same paths on any).
CutPlan planCut(ConstPictureView guide, const TextureSettings& s, int threads) { return PlanCut(guide, s, threads); }

// Patch decides every band pixel's source and the rim's cut once from the guide; each
// map copies its own pixels from those sources, so a normal stays the vector it was; the
// map is made unit again as a whole, as smooth's is.
PatchPlan planPatch(ConstPictureView guide, const TextureSettings& s, int threads) { return PlanPatch(guide, s, threads); }

void applyPatch(PictureView map, MapRole role, const PatchPlan& plan, const TextureSettings&, InstructionSet, int threads)
{
    if (FactsOf(role).normal)
        CheckNormalLayout(map.layout);
    ApplyPatch(plan, map, threads);
    if (FactsOf(role).normal)
        RenormaliseNormals(map);
}

constexpr MethodRow kMethods[] = {
    {TextureMethod::Mirror, "mirror", "Mirror blend",
     "Cross-fades a band at each edge with the mirror image of the opposite side", true, true,
     [](const LayoutFacts&) -> std::uint64_t { return 0; }, // the blend's weights are a band's length
     false, PlanStep<planMirror>, ApplyStep<applyMirror>},
    {TextureMethod::Smooth, "smooth", "Smooth",
     "Removes only the slow change of light and colour that makes opposite edges disagree; no bands, every "
     "detail stays; the strength is not used",
     false, false,
     // Its spectrum, half the columns of complex numbers (floats at 8 bits, doubles at
     // 16: about 4 or 8 bytes a pixel), and with alpha a plane of the new alpha.
     [](const LayoutFacts& facts) -> std::uint64_t {
         return (facts.type == SampleType::Unsigned8 ? 4 : 8) + (facts.hasAlpha() ? facts.sampleBytes() : 0);
     },
     false, PlanStep<planSmooth>, ApplyStep<applySmooth>},
    {TextureMethod::Cut, "cut", "Cut",
     "Inside each band, switches to the mirror side along the path where the two differ least, so the content "
     "stays sharp",
     true, true,
     [](const LayoutFacts&) -> std::uint64_t { return 1; }, // its path: one byte a band pixel, at most one a pixel
     true, PlanStep<planCut>, ApplyStep<ApplyCut>},
    {TextureMethod::Patch, "patch", "Patch",
     "Rebuilds a band across both wraps from the picture's own patches, so nothing is mirrored or blurred; the "
     "strength sets the band, the edges are not used",
     true, false, [](const LayoutFacts&) { return PatchScratchBytes(); }, true, PlanStep<planPatch>, ApplyStep<applyPatch>},
};

// MethodOf looks a row up by position, so each row must sit at its own enumerator.
constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < std::size(kMethods); ++i)
        if (std::size_t(kMethods[i].id) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "kMethods must list the methods in the order of TextureMethod");

} // namespace

std::span<const MethodRow> TextureMethods() { return kMethods; }

const MethodRow& MethodOf(TextureMethod method) { return kMethods[std::size_t(method)]; }

} // namespace tess

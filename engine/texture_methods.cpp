#include "engine/texture_methods.h"

#include "engine/cut_texture.h"
#include "engine/even_light.h"
#include "engine/smooth_texture.h"
#include "engine/texture_run.h"

namespace tess {
namespace {

constexpr MethodRow kMethods[] = {
    {TextureMethod::Mirror, "mirror", "Mirror blend",
     "Cross-fades a band at each edge with the mirror image of the opposite side", true,
     [](const LayoutFacts&) -> std::uint64_t { return 0; }, // the blend's weights are a band's length
     [](PictureView texture, const TextureSettings& s, InstructionSet set, int) {
         BlendEdges(texture, s.verticalStrength, s.horizontalStrength, s.verticalEdge, s.horizontalEdge, set);
     }},
    {TextureMethod::Smooth, "smooth", "Smooth",
     "Removes only the slow change of light and colour that makes opposite edges disagree; no bands, every "
     "detail stays",
     false,
     // Its spectrum, half the columns of complex numbers (floats at 8 bits, doubles at
     // 16: about 4 or 8 bytes a pixel), and with alpha a plane of the new alpha.
     [](const LayoutFacts& facts) -> std::uint64_t {
         return (facts.type == SampleType::Unsigned8 ? 4 : 8) + (facts.hasAlpha() ? facts.sampleBytes() : 0);
     },
     [](PictureView texture, const TextureSettings& s, InstructionSet, int threads) {
         SmoothTexture(texture, threads, !s.evenLight);
         if (s.evenLight)
             CloseMeanSteps(texture, s.lightRadius);
     }},
    {TextureMethod::Cut, "cut", "Cut",
     "Inside each band, switches to the mirror side along the path where the two differ least, so the content "
     "stays sharp",
     true,
     [](const LayoutFacts&) -> std::uint64_t { return 1; }, // its path: one byte a band pixel, at most one a pixel
     [](PictureView texture, const TextureSettings& s, InstructionSet, int) {
         CutEdges(texture, s.verticalStrength, s.horizontalStrength, s.verticalEdge, s.horizontalEdge);
     }},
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

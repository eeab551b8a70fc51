#pragma once
// BlendEdges: makes a picture tile without a visible seam, in place.
//
// Input: a view of the picture as seen (row 0 at the top), a vertical strength sV and
// a horizontal strength sH in percent (0 to 100), the edge of each axis. First a
// horizontal pass cross-fades the band of BandH = sH/100*0.5*W columns at the Left or
// Right edge with the mirror-image columns of the opposite side; then a vertical pass
// does the same with BandV = sV/100*0.5*H rows at the Top or Bottom edge, on the
// horizontal pass's result. A pixel at distance d from the edge becomes
// (d/Band)*own + ((Band-d)/Band)*partner, the Top pass computing its first term as
// (own*d)/Band; all in IEEE double, in that order, rounded half to even. Distances of
// the vertical pass count rows from the bottom, as the formula was written for
// bottom-up rows; the pass works on the flipped view, so no row is moved. The X sample
// is never read or written, a band of 0 changes nothing, and only the bands are
// visited.
//
// Layouts: every lane is mixed by the formula at the view's sample size, rounded half
// to even to 8 or 16 bits, or kept to the nearest float for float samples (grey is its
// one lane). With alpha, alpha is mixed as any
// lane; colours are mixed premultiplied by alpha and divided back, so an invisible
// pixel lends no colour to a visible one:
//   c' = (T(co*ao) + wp*(cp*ap)) / (T(ao) + wp*ap),   a' = T(ao) + wp*ap,
// T the first term of the pass's form, wp the partner's weight, in double in that
// order. Where the two alphas are equal they cancel, and the colours take the plain
// formula (so an opaque picture with alpha gives the colours of one without); where
// the divisor is 0 (an invisible pixel at the edge, its partner invisible too) the
// plain formula too.
//
// Errors: a strength outside 0..100, or an instruction set this processor lacks, is
// refused (EngineError) before anything changes; so is memory not found for the band's
// weights ("Out of memory"). A view without pixels is left alone.
// The result is the same bit for bit on every instruction set; the caller may pick one
// for testing.
#include "engine/picture_view.h"

#include <cstdint>

namespace tess {

enum class VerticalEdge { Top, Bottom };
enum class HorizontalEdge { Left, Right };
enum class InstructionSet { Portable, Avx2 };

// Band width for a strength in percent across a side of `side` pixels (W or H):
// strength/100*0.5*side, rounded half to even.
std::int32_t BandWidth(std::int32_t strength, std::int32_t side);

InstructionSet BestInstructionSet();
bool InstructionSetAvailable(InstructionSet set);

// Throws what BlendEdges throws for these arguments, so that a caller can refuse them
// before it changes anything of its own.
void CheckBlendArguments(std::int32_t strengthV, std::int32_t strengthH, InstructionSet set);

void BlendEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH,
                VerticalEdge verticalEdge, HorizontalEdge horizontalEdge,
                InstructionSet set = BestInstructionSet());

} // namespace tess

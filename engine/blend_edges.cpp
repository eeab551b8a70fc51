#include "engine/blend_edges.h"

#include "engine/blend_kernels.h"
#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"
#include "engine/texture_rules.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace tess {
namespace blend {
namespace {

// lrint rounds half to even under the default rounding mode, like every conversion
// of the blending formula.
inline std::uint8_t toByte(double value) { return std::uint8_t(std::lrint(value)); }

void blendPortable(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
                   const PixelWeights* weights, int weightStep)
{
    for (int k = 0; k < count; ++k, own += 4, partner += partnerStep * 4) {
        const double ownWeight = weights[std::ptrdiff_t(k) * weightStep].own[0];
        const double partnerWeight = weights[std::ptrdiff_t(k) * weightStep].partner[0];
        const std::uint8_t o0 = own[0], o1 = own[1], o2 = own[2];
        const std::uint8_t p0 = partner[0], p1 = partner[1], p2 = partner[2];
        own[2] = toByte(ownWeight * o2 + partnerWeight * p2);
        own[1] = toByte(ownWeight * o1 + partnerWeight * p1);
        own[0] = toByte(ownWeight * o0 + partnerWeight * p0);
    }
}

void blendTopPortable(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                      double partnerWeight)
{
    const double bandD = double(band);
    for (int k = 0; k < count; ++k, own += 4, partner += 4) {
        const std::uint8_t o0 = own[0], o1 = own[1], o2 = own[2];
        const std::uint8_t p0 = partner[0], p1 = partner[1], p2 = partner[2];
        own[2] = toByte(double(o2 * d) / bandD + partnerWeight * p2);
        own[1] = toByte(double(o1 * d) / bandD + partnerWeight * p1);
        own[0] = toByte(double(o0 * d) / bandD + partnerWeight * p0);
    }
}

// The kernels of every layout but Bgrx8, portable. Each lane of a pixel is mixed by
// the formula; where the layout has alpha, alpha is mixed as any lane, and so are the
// colours when both alphas are equal, which is the premultiplied mix with the alphas
// cancelled (an opaque picture with alpha gives the bytes of one without). Otherwise
// colours are mixed premultiplied and divided back:
//   c' = (T(co*ao) + wp*(cp*ap)) / (T(ao) + wp*ap)
// with T the first term of the pass's form (ownWeight*v, or (v*d)/band on the Top pass),
// all in double in that order, rounded half to even for integer samples and kept as
// computed (to the nearest float) for float ones. For integers co*ao are exact; so is
// v*d below 2^53, and above it the one conversion to double rounds; float samples are
// doubles throughout. When the divisor is 0 (an invisible pixel at the edge whose
// partner is invisible too) the plain mix is taken. The quotient is a mean of co and
// cp, so it stays in range.
template <PixelLayout L, class FirstTerm>
void mixPixel(std::uint8_t* own, const std::uint8_t* partner, double partnerWeight, FirstTerm first)
{
    using S = Samples<L>;
    using Value = std::conditional_t<S::kReal, double, std::int64_t>;
    const auto plain = [&](Value o, Value p) { return first(o) + partnerWeight * double(p); };
    if constexpr (!S::kAlpha) {
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            S::putComputed(own, lane, plain(S::get(own, lane), S::get(partner, lane)));
        }
    } else {
        const int lane = S::facts.alpha;
        const Value ao = S::get(own, lane), ap = S::get(partner, lane);
        const double divisor = plain(ao, ap);
        for (int i = 0; i < S::kColours; ++i) {
            const int c = S::kColourLanes[i];
            const Value co = S::get(own, c), cp = S::get(partner, c);
            const double mixed =
                ao == ap || divisor == 0 ? plain(co, cp) : plain(co * ao, cp * ap) / divisor;
            S::putComputed(own, c, mixed);
        }
        S::putComputed(own, lane, divisor);
    }
}

template <PixelLayout L>
void blendLayout(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
                 const PixelWeights* weights, int weightStep)
{
    constexpr int bytes = Samples<L>::kPixelBytes;
    for (int k = 0; k < count; ++k, own += bytes, partner += partnerStep * bytes) {
        const PixelWeights& w = weights[std::ptrdiff_t(k) * weightStep];
        const double ownWeight = w.own[0];
        mixPixel<L>(own, partner, w.partner[0], [=](auto v) { return ownWeight * double(v); });
    }
}

template <PixelLayout L>
void blendTopLayout(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                    double partnerWeight)
{
    constexpr int bytes = Samples<L>::kPixelBytes;
    const double bandD = double(band);
    for (int k = 0; k < count; ++k, own += bytes, partner += bytes)
        mixPixel<L>(own, partner, partnerWeight, [=](auto v) {
            if constexpr (Samples<L>::kReal)
                return (v * double(d)) / bandD;
            else
                return double(v * d) / bandD;
        });
}

template <PixelLayout L>
constexpr RowKernels kLayoutKernels{blendLayout<L>, blendTopLayout<L>};

} // namespace

const RowKernels kPortableKernels{blendPortable, blendTopPortable};

} // namespace blend

namespace {

// A layout's kernels on an instruction set: its row of that set's table, or the
// portable set where the table has none.
const blend::RowKernels& kernelsFor(InstructionSet set, PixelLayout layout)
{
#if defined(__x86_64__) || defined(__i386__)
    if (set == InstructionSet::Avx2)
        for (std::size_t i = 0; i < blend::kAvx2KernelCount; ++i)
            if (blend::kAvx2Kernels[i].layout == layout)
                return blend::kAvx2Kernels[i].kernels;
#endif
    (void)set;
    return WithLayout(layout, [](auto samples) -> const blend::RowKernels& {
        constexpr PixelLayout L = decltype(samples)::kLayout;
        if constexpr (L == PixelLayout::Bgrx8)
            return blend::kPortableKernels;
        else
            return blend::kLayoutKernels<L>;
    });
}

// The weights of distance d in a band: d/band for the pixel itself, (band-d)/band for
// its partner, each one division in double as the formula writes it.
double partnerWeight(std::int64_t d, std::int64_t band) { return double(band - d) / double(band); }

blend::PixelWeights weightsAt(std::int64_t d, std::int64_t band)
{
    const double own = double(d) / double(band);
    const double partner = partnerWeight(d, band);
    return {{own, own, own, 1.0}, {partner, partner, partner, 0.0}};
}

// At d = band a pixel's weights are exactly 1 and 0, so it keeps its value; the passes
// stop one short of the band and leave those pixels, and a band of 0, untouched. Every
// partner they read then still holds its value from the start of the pass (or is the
// pixel itself), so the order of the work does not matter.
void horizontalPass(PictureView rows, std::int32_t band, HorizontalEdge edge,
                    const blend::RowKernels& kernels)
{
    if (band <= 0)
        return;
    // Weights in the order the pixels lie in a row: d rises from the left edge and
    // falls towards the right one.
    const bool right = edge == HorizontalEdge::Right;
    std::vector<blend::PixelWeights> weights(static_cast<std::size_t>(band));
    for (std::int32_t k = 0; k < band; ++k)
        weights[std::size_t(k)] = weightsAt(right ? band - 1 - k : k, band);

    const int maxX = rows.width - 1;
    const int firstX = right ? maxX - band + 1 : 0;
    const std::ptrdiff_t pixelBytes = rows.pixelBytes();
    for (int y = 0; y < rows.height && RunGoesOn(); ++y) {
        std::uint8_t* row = rows.row(y);
        kernels.blend(row + firstX * pixelBytes, row + (maxX - firstX) * pixelBytes, -1, band, weights.data(), 1);
    }
}

// `rows` runs bottom-up, so d = y at the Bottom edge and d = maxY - y at the Top one.
void verticalPass(PictureView rows, std::int32_t band, VerticalEdge edge,
                  const blend::RowKernels& kernels)
{
    if (band <= 0)
        return;
    const int maxY = rows.height - 1;
    for (std::int32_t d = 0; d < band && RunGoesOn(); ++d) {
        const int ownY = edge == VerticalEdge::Bottom ? d : maxY - d;
        std::uint8_t* ownRow = rows.row(ownY);
        const std::uint8_t* partnerRow = rows.row(maxY - ownY);
        if (edge == VerticalEdge::Top) {
            kernels.blendTop(ownRow, partnerRow, rows.width, d, band, partnerWeight(d, band));
        } else {
            const blend::PixelWeights weights = weightsAt(d, band);
            kernels.blend(ownRow, partnerRow, 1, rows.width, &weights, 0);
        }
    }
}

} // namespace

std::int32_t BandWidth(std::int32_t strength, std::int32_t side)
{
    return std::int32_t(std::nearbyint(double(strength) / 100 * 0.5 * double(side)));
}

InstructionSet BestInstructionSet()
{
    return InstructionSetAvailable(InstructionSet::Avx2) ? InstructionSet::Avx2 : InstructionSet::Portable;
}

bool InstructionSetAvailable(InstructionSet set)
{
    if (set == InstructionSet::Portable)
        return true;
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void CheckBlendArguments(std::int32_t strengthV, std::int32_t strengthH, InstructionSet set)
{
    // 0 is a band of nothing: no setting gives it, but a caller blending one axis may.
    const auto outside = [](std::int32_t strength) { return strength < 0 || strength > kStrengthRule.largest; };
    if (outside(strengthV) || outside(strengthH))
        throw EngineError::invalidArgument("A seamless strength must lie between 0 and " +
                                           std::to_string(kStrengthRule.largest));
    if (!InstructionSetAvailable(set))
        throw EngineError::invalidArgument("This processor lacks the instruction set asked for");
}

void BlendEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH,
                VerticalEdge verticalEdge, HorizontalEdge horizontalEdge, InstructionSet set)
{
    CheckBlendArguments(strengthV, strengthH, set);
    if (!picture.hasPixels())
        return;
    const blend::RowKernels& kernels = kernelsFor(set, picture.layout);
    // Columns do not care which way the rows run; the vertical pass counts them from the
    // bottom, as the formula does.
    OutOfMemoryAsError([&] {
        horizontalPass(picture, BandWidth(strengthH, picture.width), horizontalEdge, kernels);
        verticalPass(picture.flipped(), BandWidth(strengthV, picture.height), verticalEdge, kernels);
    });
}

} // namespace tess

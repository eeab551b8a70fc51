// The cut written plainly, one pixel at a time through the generic sample access, as
// the tests' reference for the engine's faster cut: every texture byte and every path
// must stay exactly what this gives, on every layout and instruction set.
#include "cut_reference.h"

#include "engine/engine_error.h"
#include "engine/normal_pixels.h"
#include "engine/pixel_samples.h"
#include "engine/texture_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace tess::test {
namespace {

constexpr int kFeatherHalfWidth = 1;

// One band: pixel d (0 at the edge) of line `along` is own + along*alongStep + d*dStep,
// its partner partner + along*alongStep - d*dStep.
template <class Byte>
struct BasicBand {
    Byte* own;
    const std::uint8_t* partner;
    std::ptrdiff_t alongStep, dStep;
    int lines;  // rows for a band of columns, columns for a band of rows
    int width;  // pixels from the edge inwards

    Byte* ownAt(int along, int d) const { return own + along * alongStep + d * dStep; }
    const std::uint8_t* partnerAt(int along, int d) const { return partner + along * alongStep - d * dStep; }
};
using Band = BasicBand<std::uint8_t>;

// c * a / max rounded to nearest: the colour premultiplied by alpha on the sample
// scale. max is odd, so c * a / max never lies half-way.
template <class S>
std::int64_t premultiplied(std::int64_t colour, std::int64_t alpha)
{
    return (2 * colour * alpha + S::kMax) / (2 * S::kMax);
}

// e = the sum over the colour lanes of (own - partner)^2, premultiplied where the
// layout has alpha, plus (alpha own - alpha partner)^2: exact, below 4 max^2.
template <class S>
std::int64_t squaredDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    std::int64_t sum = 0;
    const auto add = [&](std::int64_t x, std::int64_t y) { sum += (x - y) * (x - y); };
    if constexpr (!S::kAlpha) {
        for (int i = 0; i < S::kColours; ++i)
            add(S::get(a, S::kColourLanes[i]), S::get(b, S::kColourLanes[i]));
    } else {
        const std::int64_t alphaA = S::get(a, S::facts.alpha), alphaB = S::get(b, S::facts.alpha);
        for (int i = 0; i < S::kColours; ++i)
            add(premultiplied<S>(S::get(a, S::kColourLanes[i]), alphaA),
                premultiplied<S>(S::get(b, S::kColourLanes[i]), alphaB));
        add(alphaA, alphaB);
    }
    return sum;
}

// The bits e drops so that no path's total passes 2^63 - 1: lines * (2h + 2) errors of
// at most `largest` each. 0 wherever that fits, which at 8 bits is always and at 16
// bits is every band of up to 1.3e8 lines (more without alpha), so the path is that of
// the exact errors (at 16 bits samples 257 times an 8-bit picture's give its path).
int errorShift(std::int64_t largest, std::int64_t lines, int window)
{
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / (std::max<std::int64_t>(lines, 1) * window);
    int shift = 0;
    while ((largest >> shift) > most)
        ++shift;
    return shift;
}

// k / span of own and (span - k) / span of partner, in whole numbers rounded to nearest:
// floor((2 num + span) / (2 span)), an odd span leaving no halves to break. With alpha,
// alpha mixes so too; colours mix premultiplied and divide back,
//   c' = (k co ao + (span - k) cp ap) / (k ao + (span - k) ap), rounded half to even,
// unless the alphas are equal (they cancel: the plain mix) or the divisor is 0.
template <class S>
void featherPixel(std::uint8_t* own, const std::uint8_t* partner, std::int64_t k, std::int64_t span)
{
    const auto plain = [&](std::int64_t o, std::int64_t p) { return (2 * (k * o + (span - k) * p) + span) / (2 * span); };
    std::int64_t ao = 0, ap = 0;
    if constexpr (S::kAlpha)
        ao = S::get(own, S::facts.alpha), ap = S::get(partner, S::facts.alpha);
    const std::int64_t divisor = k * ao + (span - k) * ap;
    for (int i = 0; i < S::kColours; ++i) {
        const int lane = S::kColourLanes[i];
        const std::int64_t co = S::get(own, lane), cp = S::get(partner, lane);
        if (ao == ap || divisor == 0) {
            S::put(own, lane, long(plain(co, cp)));
            continue;
        }
        const std::int64_t sum = k * co * ao + (span - k) * cp * ap;
        std::int64_t quotient = sum / divisor;
        const std::int64_t twice = 2 * (sum % divisor);
        quotient += twice > divisor || (twice == divisor && quotient % 2 == 1);
        S::put(own, lane, long(quotient));
    }
    if constexpr (S::kAlpha)
        S::put(own, S::facts.alpha, long(plain(ao, ap)));
}

// The partner's colour and alpha, whole; the X sample stays.
template <class S>
void takePartner(std::uint8_t* own, const std::uint8_t* partner)
{
    for (int i = 0; i < S::kColours; ++i)
        S::put(own, S::kColourLanes[i], S::get(partner, S::kColourLanes[i]));
    if constexpr (S::kAlpha)
        S::put(own, S::facts.alpha, S::get(partner, S::facts.alpha));
}

// The least path (as MinimumErrorPath), the costs of each step handed over by lineCosts(step,
// out) in turn, so that only the moves are kept for every cell.
template <class LineCosts>
std::vector<int> leastPath(int steps, int positions, LineCosts lineCosts)
{
    std::vector<int> path(std::size_t(std::max(steps, 0)));
    if (steps <= 0 || positions <= 0)
        return path;
    // total[p]: the least cost of a path ending at p; from[i * positions + p]: its step
    // before (-1, 0 or +1), 0 preferred, then the lower position.
    const auto count = static_cast<std::size_t>(positions);
    std::vector<std::int64_t> total(count), next(count), cost(count);
    lineCosts(0, total.data());
    const auto from = std::make_unique_for_overwrite<std::int8_t[]>(std::size_t(steps) * std::size_t(positions));
    for (int i = 1; i < steps; ++i) {
        lineCosts(i, cost.data());
        std::int8_t* moves = from.get() + std::size_t(i) * std::size_t(positions);
        for (int p = 0; p < positions; ++p) {
            std::int64_t best = total[std::size_t(p)];
            std::int8_t move = 0;
            if (p > 0 && total[std::size_t(p - 1)] < best) {
                best = total[std::size_t(p - 1)];
                move = -1;
            }
            if (p + 1 < positions && total[std::size_t(p + 1)] < best) {
                best = total[std::size_t(p + 1)];
                move = 1;
            }
            next[std::size_t(p)] = best + cost[std::size_t(p)];
            moves[p] = move;
        }
        total.swap(next);
    }
    int p = int(std::min_element(total.begin(), total.end()) - total.begin());
    for (int i = steps - 1; i >= 0; --i) {
        path[std::size_t(i)] = p;
        if (i > 0)
            p += from[std::size_t(i) * std::size_t(positions) + std::size_t(p)];
    }
    return path;
}

// Where a band's boundary may lie and how wide its feather is: the half width h, the
// first boundary h + 1, the positions b takes (h + 1 .. band - h) and the span 2h + 1.
struct Feather {
    int h, first, positions, span;
};

Feather featherOf(int width)
{
    const int h = std::min(kFeatherHalfWidth, (width - 1) / 2);
    return {h, h + 1, width - 2 * h, 2 * h + 1};
}

// The share k of its own pixel that the pixel at d of a line keeps, its boundary at
// position p: span for its own pixel, 0 for the partner whole.
int featherStep(const Feather& f, int d, int p) { return std::clamp(d - (f.first + p) + f.h + 1, 0, f.span); }

// The path through a band of `lines` lines `width` pixels deep, whose pixels and
// partners read(along, d, partner) gives. The costs of one line at a time, from its
// errors e(0..band): only the path's moves are kept for every pixel (a byte each).
template <class S, class Read>
std::vector<int> bandPath(int lines, int width, Read read)
{
    if (width <= 0)
        return {};
    const Feather f = featherOf(width);
    const int lanes = S::kColours + (S::kAlpha ? 1 : 0);
    const int shift = errorShift(std::int64_t(lanes) * S::kMax * S::kMax, lines, 2 * f.h + 2);
    std::vector<std::int64_t> error(std::size_t(width) + 1);
    const auto lineCosts = [&](int along, std::int64_t* cost) {
        for (int d = 0; d <= width; ++d)
            error[std::size_t(d)] = squaredDifference<S>(read(along, d, false), read(along, d, true)) >> shift;
        std::int64_t window = 0; // e(b-h-1) .. e(b+h), slid along b
        for (int d = 0; d < 2 * f.h + 2; ++d)
            window += error[std::size_t(d)];
        for (int p = 0; p < f.positions; ++p) {
            if (p > 0)
                window += error[std::size_t(p + 2 * f.h + 1)] - error[std::size_t(p - 1)];
            cost[p] = window;
        }
    };
    return leastPath(lines, f.positions, lineCosts);
}

// The two bands of a picture of this layout: the columns at the left or right edge (a
// line is a row), the rows at the top or bottom (a line is a column).
template <class S, class Byte>
BasicBand<Byte> columnBand(const BasicPictureView<Byte>& picture, int width, HorizontalEdge edge)
{
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const bool right = edge == HorizontalEdge::Right;
    Byte* left = picture.row(0);
    Byte* rightmost = left + (picture.width - 1) * bytes;
    return {right ? rightmost : left, right ? left : rightmost, picture.bytesPerLine, right ? -bytes : bytes,
            picture.height, width};
}

template <class S, class Byte>
BasicBand<Byte> rowBand(const BasicPictureView<Byte>& picture, int width, VerticalEdge edge)
{
    const bool bottom = edge == VerticalEdge::Bottom;
    Byte* top = picture.row(0);
    Byte* last = picture.row(picture.height - 1);
    return {bottom ? last : top, bottom ? top : last, S::kPixelBytes,
            bottom ? -picture.bytesPerLine : picture.bytesPerLine, picture.width, width};
}

// The paths of the guide; nothing of it is written.
template <class S>
CutPlan planCut(ConstPictureView guide, const TextureSettings& settings)
{
    CutPlan plan{guide.width, guide.height, settings.verticalEdge, settings.horizontalEdge,
                 BandWidth(settings.horizontalStrength, guide.width), BandWidth(settings.verticalStrength, guide.height),
                 {}, {}};
    const auto columns = columnBand<S>(guide, plan.columns, plan.horizontalEdge);
    plan.columnPath = bandPath<S>(columns.lines, columns.width, [&](int along, int d, bool partner) {
        return partner ? columns.partnerAt(along, d) : columns.ownAt(along, d);
    });
    // The band of rows reads the guide as the cut of the columns leaves it: a pixel
    // there is its own, its partner whole or the two feathered, made here aside.
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const int maxX = guide.width - 1, maxY = guide.height - 1;
    const Feather f = featherOf(plan.columns);
    std::uint8_t cutOwn[8], cutPartner[8];
    const auto afterColumns = [&](int x, int y, std::uint8_t* aside) -> const std::uint8_t* {
        const std::uint8_t* pixel = guide.row(y) + x * bytes;
        const int d = plan.horizontalEdge == HorizontalEdge::Right ? maxX - x : x;
        if (d >= plan.columns)
            return pixel;
        const int k = featherStep(f, d, plan.columnPath[std::size_t(y)]);
        const std::uint8_t* partner = guide.row(y) + (maxX - x) * bytes;
        if (k == f.span || k == 0)
            return k == 0 ? partner : pixel;
        std::memcpy(aside, pixel, std::size_t(bytes));
        featherPixel<S>(aside, partner, k, f.span);
        return aside;
    };
    const bool bottom = plan.verticalEdge == VerticalEdge::Bottom;
    plan.rowPath = bandPath<S>(guide.width, plan.rows, [&](int x, int d, bool partner) {
        const int y = bottom ? maxY - d : d;
        return partner ? afterColumns(x, maxY - y, cutPartner) : afterColumns(x, y, cutOwn);
    });
    return plan;
}

// How a map takes its partner, whole or feathered: as samples, or for a normal map as
// vectors across the mirror.
template <class S>
struct SampleMove {
    void take(std::uint8_t* own, const std::uint8_t* partner) const { takePartner<S>(own, partner); }
    void feather(std::uint8_t* own, const std::uint8_t* partner, int k, int span) const
    {
        featherPixel<S>(own, partner, k, span);
    }
};

template <class S>
struct NormalMove {
    MirrorAxis axis;
    void take(std::uint8_t* own, const std::uint8_t* partner) const { TakeMirroredNormal<S>(own, partner, axis); }
    void feather(std::uint8_t* own, const std::uint8_t* partner, int k, int span) const
    {
        MixMirroredNormal<S>(own, partner, axis, double(k) / double(span), double(span - k) / double(span));
    }
};

// Cuts a band along its path. Every partner is read before it is written: partners lie
// outside the band, or are the pixel itself.
template <class Move>
void cutAlong(const Band& band, const std::vector<int>& path, const Move& move)
{
    if (band.width <= 0)
        return;
    const Feather f = featherOf(band.width);
    const bool linesOuter = std::abs(band.dStep) < std::abs(band.alongStep);
    // Only d < b + h changes.
    const int reach = std::min(band.width, f.first + f.positions - 1 + f.h);
    for (int outer = 0; outer < (linesOuter ? band.lines : reach); ++outer)
        for (int inner = 0; inner < (linesOuter ? reach : band.lines); ++inner) {
            const int along = linesOuter ? outer : inner, d = linesOuter ? inner : outer;
            const int k = featherStep(f, d, path[std::size_t(along)]);
            if (k == f.span)
                continue; // its own pixel
            if (k == 0) // most of the band: the partner whole
                move.take(band.ownAt(along, d), band.partnerAt(along, d));
            else
                move.feather(band.ownAt(along, d), band.partnerAt(along, d), k, f.span);
        }
}

} // namespace

CutPlan ReferencePlanCut(ConstPictureView guide, const TextureSettings& settings)
{
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, InstructionSet::Portable);
    if (!guide.hasPixels())
        return {guide.width, guide.height, settings.verticalEdge, settings.horizontalEdge, 0, 0, {}, {}};
    return OutOfMemoryAsError(
        [&] { return WithLayout(guide.layout, [&](auto samples) { return planCut<decltype(samples)>(guide, settings); }); });
}

void ReferenceApplyCut(PictureView map, MapRole role, const CutPlan& plan)
{
    if (!map.hasPixels())
        return;
    if (map.width != plan.width || map.height != plan.height)
        throw EngineError::invalidArgument("The map is not of the size the cut was planned for");
    const bool normal = FactsOf(role).normal;
    if (normal)
        CheckNormalLayout(map.layout);
    WithLayout(map.layout, [&](auto samples) {
        using S = decltype(samples);
        const Band columns = columnBand<S>(map, plan.columns, plan.horizontalEdge);
        const Band rows = rowBand<S>(map, plan.rows, plan.verticalEdge);
        if (normal) {
            cutAlong(columns, plan.columnPath, NormalMove<S>{MirrorAxis::X});
            cutAlong(rows, plan.rowPath, NormalMove<S>{MirrorAxis::Y});
        } else {
            cutAlong(columns, plan.columnPath, SampleMove<S>{});
            cutAlong(rows, plan.rowPath, SampleMove<S>{});
        }
    });
}

} // namespace tess::test

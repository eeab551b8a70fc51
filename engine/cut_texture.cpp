#include "engine/cut_texture.h"

#include "engine/cut_kernels.h"
#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/normal_pixels.h"
#include "engine/pixel_samples.h"
#include "engine/texture_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace tess {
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

// The scale float samples (full at 1) are compared on: the 16-bit one, so that their
// errors are whole numbers as the path search takes them.
constexpr double kFloatScale = 65535.0;
constexpr double kFloatMost = 1024;

// e = the sum over the colour lanes of (own - partner)^2, premultiplied where the
// layout has alpha, plus (alpha own - alpha partner)^2: exact, below 4 max^2. Float
// samples: the same sum in double on the 16-bit scale, rounded half to even, each
// lane's difference held to kFloatMost times white so that no sum overflows.
template <class S>
std::int64_t squaredDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    if constexpr (S::kReal) {
        double sum = 0;
        const auto add = [&](double x, double y) {
            const double d = std::clamp((x - y) * kFloatScale, -kFloatMost * kFloatScale, kFloatMost * kFloatScale);
            sum += d * d;
        };
        const double alphaA = S::kAlpha ? double(S::get(a, S::facts.alpha)) : 1.0;
        const double alphaB = S::kAlpha ? double(S::get(b, S::facts.alpha)) : 1.0;
        for (int i = 0; i < S::kColours; ++i)
            add(S::get(a, S::kColourLanes[i]) * alphaA, S::get(b, S::kColourLanes[i]) * alphaB);
        if constexpr (S::kAlpha)
            add(alphaA, alphaB);
        return std::llrint(sum);
    }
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
    if constexpr (S::kReal) {
        // The same quotients in double, unrounded.
        const double ownShare = double(k), partnerShare = double(span - k);
        const auto plain = [&](double o, double p) { return (ownShare * o + partnerShare * p) / double(span); };
        double ao = 0, ap = 0;
        if constexpr (S::kAlpha)
            ao = S::get(own, S::facts.alpha), ap = S::get(partner, S::facts.alpha);
        const double divisor = ownShare * ao + partnerShare * ap;
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            const double co = S::get(own, lane), cp = S::get(partner, lane);
            S::put(own, lane, ao == ap || divisor == 0 ? plain(co, cp) : (ownShare * co * ao + partnerShare * cp * ap) / divisor);
        }
        if constexpr (S::kAlpha)
            S::put(own, S::facts.alpha, plain(ao, ap));
        return;
    }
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

// The kernels of an instruction set: every layout's path search, and Bgrx8's errors
// and whole partners (the other layouts' are the generic code's).
const cut::CutKernels& cutKernelsFor(InstructionSet set)
{
#if defined(__x86_64__) || defined(__i386__)
    if (set == InstructionSet::Avx2)
        return cut::kAvx2CutKernels;
#endif
    (void)set;
    return cut::kPortableCutKernels;
}

// The path of MinimumErrorPath, the costs of each step handed over by lineCosts(step,
// out) in turn, so that only the moves are kept for every cell.
template <class LineCosts>
std::vector<int> leastPath(const cut::CutKernels& kernels, int steps, int positions, LineCosts lineCosts)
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
        if (!RunGoesOn())
            return path; // stopped: the caller does not use it
        lineCosts(i, cost.data());
        kernels.step(total.data(), cost.data(), next.data(), from.get() + std::size_t(i) * std::size_t(positions),
                     positions);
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

// The bits the errors of a band of `lines` lines `width` pixels deep drop.
template <class S>
int bandShift(int lines, int width)
{
    const int lanes = S::kColours + (S::kAlpha ? 1 : 0);
    const std::int64_t most = S::kReal ? std::int64_t(kFloatMost * kFloatScale) : S::kMax; // a lane's largest difference
    return errorShift(std::int64_t(lanes) * most * most, lines, 2 * featherOf(width).h + 2);
}

// The errors e(0..width) of a line whose pixels and partners read(along, d, partner)
// gives, one pixel at a time, into `error`.
template <class S, class Read>
auto pixelErrors(int width, int shift, Read read)
{
    return [=](int along, std::int64_t* error) -> const std::int64_t* {
        for (int d = 0; d <= width; ++d)
            error[d] = squaredDifference<S>(read(along, d, false), read(along, d, true)) >> shift;
        return error;
    };
}

// The path through a band of `lines` lines `width` pixels deep, the errors e(0..width)
// of a line given by errorsOf(along, scratch): in the scratch of width + 1 it is handed,
// or where it keeps them. The costs of one line at a time: only the path's moves are
// kept for every pixel (a byte each).
template <class ErrorsOf>
std::vector<int> bandPath(const cut::CutKernels& kernels, int lines, int width, ErrorsOf errorsOf)
{
    if (width <= 0)
        return {};
    const Feather f = featherOf(width);
    std::vector<std::int64_t> scratch(std::size_t(width) + 1);
    // cost(b) = e(b-h-1) + ... + e(b+h), the window of 2h + 2 errors from position p = b - h - 1 on.
    const auto lineCosts = [&](int along, std::int64_t* cost) {
        kernels.windows(errorsOf(along, scratch.data()), 2 * f.h + 2, f.positions, cost);
    };
    return leastPath(kernels, lines, f.positions, lineCosts);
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

// Columns of the band of rows whose errors are found together, a row of the band at a
// time, so that the guide is read along its rows: up to 128 (half a KiB of each row at
// once), as many as keep their errors within kBlockBytes, a core's second-level cache,
// until the path search has taken them; at least one.
constexpr std::size_t kBlockBytes = std::size_t(1) << 19;
constexpr int kMostBlockColumns = 128;

// The paths of the guide; nothing of it is written. Bgrx8 errors come from the
// kernels, a run of pixels at a time (whole numbers as the generic code's, and at 8
// bits no bits dropped, so the same); the other layouts' from the generic code.
template <class S>
CutPlan planCut(ConstPictureView guide, const TextureSettings& settings, const cut::CutKernels& kernels)
{
    CutPlan plan{guide.width, guide.height, settings.verticalEdge, settings.horizontalEdge,
                 BandWidth(settings.horizontalStrength, guide.width), BandWidth(settings.verticalStrength, guide.height),
                 {}, {}};
    constexpr bool runs = S::kLayout == PixelLayout::Bgrx8;
    const auto columns = columnBand<S>(guide, plan.columns, plan.horizontalEdge);
    const int columnShift = bandShift<S>(columns.lines, columns.width);
    const auto columnPixels = pixelErrors<S>(columns.width, columnShift, [&](int along, int d, bool partner) {
        return partner ? columns.partnerAt(along, d) : columns.ownAt(along, d);
    });
    plan.columnPath = bandPath(kernels, columns.lines, columns.width, [&](int along, std::int64_t* error) {
        if (!runs || columnShift != 0)
            return columnPixels(along, error);
        // Own and partner run apart from the edge: the one at the lower address forwards.
        const std::uint8_t *own = columns.ownAt(along, 0), *partner = columns.partnerAt(along, 0);
        const bool ownForwards = columns.dStep > 0;
        kernels.errors(ownForwards ? own : partner, ownForwards ? partner : own, true, columns.width + 1, error);
        return static_cast<const std::int64_t*>(error);
    });
    // The band of rows reads the guide as the cut of the columns leaves it: a pixel
    // there is its own, its partner whole or the two feathered, made here aside.
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const int maxX = guide.width - 1, maxY = guide.height - 1;
    const Feather f = featherOf(plan.columns);
    const bool right = plan.horizontalEdge == HorizontalEdge::Right;
    alignas(16) std::uint8_t cutOwn[16], cutPartner[16]; // a pixel of any layout
    const auto afterColumns = [&](int x, int y, std::uint8_t* aside) -> const std::uint8_t* {
        const std::uint8_t* pixel = guide.row(y) + x * bytes;
        const int d = right ? maxX - x : x;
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
    const int rowShift = bandShift<S>(guide.width, plan.rows);
    const auto rowPixels = pixelErrors<S>(plan.rows, rowShift, [&](int x, int d, bool partner) {
        const int y = bottom ? maxY - d : d;
        return partner ? afterColumns(x, maxY - y, cutPartner) : afterColumns(x, y, cutOwn);
    });
    // The errors of the block of columns from blockStart on, those of its column j at
    // block[j * stride]: found a row of the band at a time, each row's put in place while
    // it is at hand. The stride is an odd number of cache lines (of 8 errors), so that
    // the columns' errors of one row fall into different cache sets. A block that meets
    // the band of columns is read pixel by pixel.
    const std::size_t stride = ((std::size_t(plan.rows) + 1 + 7) / 8 | 1) * 8;
    const int blockColumns =
        int(std::clamp<std::size_t>(kBlockBytes / (stride * sizeof(std::int64_t)), 1, kMostBlockColumns));
    std::vector<std::int64_t> block, row;
    int blockStart = -1;
    const auto fillBlock = [&](int start) {
        const int count = std::min(blockColumns, guide.width - start);
        const bool meetsColumns = right ? start + count > maxX - plan.columns + 1 : start < plan.columns;
        block.resize(std::size_t(blockColumns) * stride);
        row.resize(std::size_t(blockColumns));
        for (int j = 0; j < count && meetsColumns; ++j)
            rowPixels(start + j, block.data() + std::size_t(j) * stride);
        for (int d = 0; d <= plan.rows && !meetsColumns; ++d) {
            const int y = bottom ? maxY - d : d;
            kernels.errors(guide.row(y) + start * bytes, guide.row(maxY - y) + start * bytes, false, count, row.data());
            for (int j = 0; j < count; ++j)
                block[std::size_t(j) * stride + std::size_t(d)] = row[std::size_t(j)];
        }
        blockStart = start;
    };
    plan.rowPath = bandPath(kernels, guide.width, plan.rows, [&](int x, std::int64_t* error) {
        if (!runs || rowShift != 0)
            return rowPixels(x, error);
        if (blockStart < 0 || x < blockStart || x >= blockStart + blockColumns)
            fillBlock(x - x % blockColumns);
        return static_cast<const std::int64_t*>(block.data() + std::size_t(x - blockStart) * stride);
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
    for (int outer = 0; outer < (linesOuter ? band.lines : reach) && RunGoesOn(); ++outer)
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

// A Bgrx8 colour map's bands, cut as cutAlong does: a line takes its partner whole
// up to its boundary's position p (d = 0 .. p, k = 0) and mixes the 2h pixels after it
// (k = d - p); the whole partners by the kernels, in runs, the mixed pixel by pixel.
// Every pixel is changed at most once and no partner is changed, so the order is free.
void featherAfter(const Band& band, int along, int p, const Feather& f)
{
    for (int d = p + 1; d <= p + 2 * f.h; ++d)
        featherPixel<Samples<PixelLayout::Bgrx8>>(band.ownAt(along, d), band.partnerAt(along, d), d - p, f.span);
}

// The band of columns: a row's own pixels run from the edge inwards, its partners the
// other way; the run is handed over from its lower address.
void cutColumnRuns(const Band& band, const std::vector<int>& path, const cut::CutKernels& kernels)
{
    if (band.width <= 0)
        return;
    const Feather f = featherOf(band.width);
    for (int along = 0; along < band.lines && RunGoesOn(); ++along) {
        const int p = path[std::size_t(along)], from = band.dStep > 0 ? 0 : p;
        kernels.take(band.ownAt(along, from), band.partnerAt(along, from), true, p + 1);
        featherAfter(band, along, p, f);
    }
}

// The band of rows: row d of the band takes its partner row's pixels where the path
// lies at d or deeper.
void cutRowRuns(const Band& band, const std::vector<int>& path, const cut::CutKernels& kernels)
{
    if (band.width <= 0)
        return;
    const Feather f = featherOf(band.width);
    const int deepest = *std::max_element(path.begin(), path.end());
    for (int d = 0; d <= deepest && RunGoesOn(); ++d)
        kernels.takeWhere(band.ownAt(0, d), band.partnerAt(0, d), path.data(), d, band.lines);
    for (int along = 0; along < band.lines; ++along)
        featherAfter(band, along, path[std::size_t(along)], f);
}

} // namespace

std::vector<int> MinimumErrorPath(std::span<const std::int64_t> cost, int steps, int positions)
{
    return OutOfMemoryAsError([&] {
        return leastPath(cutKernelsFor(BestInstructionSet()), steps, positions, [&](int step, std::int64_t* out) {
            std::copy_n(cost.begin() + std::ptrdiff_t(step) * positions, positions, out);
        });
    });
}

CutPlan PlanCut(ConstPictureView guide, const TextureSettings& settings, int, InstructionSet set)
{
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, set);
    if (!guide.hasPixels())
        return {guide.width, guide.height, settings.verticalEdge, settings.horizontalEdge, 0, 0, {}, {}};
    return OutOfMemoryAsError([&] {
        return WithLayout(guide.layout, [&](auto samples) {
            return planCut<decltype(samples)>(guide, settings, cutKernelsFor(set));
        });
    });
}

void ApplyCut(PictureView map, MapRole role, const CutPlan& plan, const TextureSettings& settings, InstructionSet set,
              int)
{
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, set);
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
        if constexpr (S::kLayout == PixelLayout::Bgrx8) {
            if (!normal) {
                const cut::CutKernels& kernels = cutKernelsFor(set);
                cutColumnRuns(columns, plan.columnPath, kernels);
                cutRowRuns(rows, plan.rowPath, kernels);
                return;
            }
        }
        if (normal) {
            cutAlong(columns, plan.columnPath, NormalMove<S>{MirrorAxis::X});
            cutAlong(rows, plan.rowPath, NormalMove<S>{MirrorAxis::Y});
        } else {
            cutAlong(columns, plan.columnPath, SampleMove<S>{});
            cutAlong(rows, plan.rowPath, SampleMove<S>{});
        }
    });
}

void CutEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
              HorizontalEdge horizontalEdge)
{
    TextureSettings settings;
    settings.verticalStrength = strengthV;
    settings.horizontalStrength = strengthH;
    settings.verticalEdge = verticalEdge;
    settings.horizontalEdge = horizontalEdge;
    ApplyCut(picture, MapRole::Colour, PlanCut(picture, settings), settings);
}

} // namespace tess

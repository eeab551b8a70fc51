#include "engine/cut_texture.h"

#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace tess {
namespace {

constexpr int kFeatherHalfWidth = 1;

// One band: pixel d (0 at the edge) of line `along` is own + along*alongStep + d*dStep,
// its partner partner + along*alongStep - d*dStep.
struct Band {
    std::uint8_t* own;
    const std::uint8_t* partner;
    std::ptrdiff_t alongStep, dStep;
    int lines;  // rows for a band of columns, columns for a band of rows
    int width;  // pixels from the edge inwards

    std::uint8_t* ownAt(int along, int d) const { return own + along * alongStep + d * dStep; }
    const std::uint8_t* partnerAt(int along, int d) const { return partner + along * alongStep - d * dStep; }
};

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

// The path of MinimumErrorPath, the costs of each step handed over by lineCosts(step,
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
        if (!RunGoesOn())
            return path; // stopped: the caller does not use it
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

template <class S>
void cutBand(const Band& band)
{
    if (band.width <= 0)
        return;
    const int h = std::min(kFeatherHalfWidth, (band.width - 1) / 2);
    const int first = h + 1, positions = band.width - 2 * h; // b = first .. band - h
    const int span = 2 * h + 1;
    const int lanes = S::kColours + (S::kAlpha ? 1 : 0);
    const int shift = errorShift(std::int64_t(lanes) * S::kMax * S::kMax, band.lines, 2 * h + 2);
    // The costs of one line at a time, from its errors e(0..band): only the path's
    // moves are kept for every pixel (a byte each). Every error is read before anything
    // is written: partners lie outside the band, or are the pixel itself.
    std::vector<std::int64_t> error(std::size_t(band.width) + 1);
    const auto lineCosts = [&](int along, std::int64_t* cost) {
        for (int d = 0; d <= band.width; ++d)
            error[std::size_t(d)] = squaredDifference<S>(band.ownAt(along, d), band.partnerAt(along, d)) >> shift;
        std::int64_t window = 0; // e(b-h-1) .. e(b+h), slid along b
        for (int d = 0; d < 2 * h + 2; ++d)
            window += error[std::size_t(d)];
        for (int p = 0; p < positions; ++p) {
            if (p > 0)
                window += error[std::size_t(p + 2 * h + 1)] - error[std::size_t(p - 1)];
            cost[p] = window;
        }
    };
    const std::vector<int> path = leastPath(band.lines, positions, lineCosts);
    if (!RunGoesOn())
        return;
    const bool linesOuter = std::abs(band.dStep) < std::abs(band.alongStep);
    // Only d < b + h changes.
    const int reach = std::min(band.width, first + positions - 1 + h);
    for (int outer = 0; outer < (linesOuter ? band.lines : reach) && RunGoesOn(); ++outer)
        for (int inner = 0; inner < (linesOuter ? reach : band.lines); ++inner) {
            const int along = linesOuter ? outer : inner, d = linesOuter ? inner : outer;
            const int k = std::clamp(d - (first + path[std::size_t(along)]) + h + 1, 0, span);
            if (k == span)
                continue; // its own pixel
            if (k == 0) // most of the band: the partner whole
                takePartner<S>(band.ownAt(along, d), band.partnerAt(along, d));
            else
                featherPixel<S>(band.ownAt(along, d), band.partnerAt(along, d), k, span);
        }
}

} // namespace

std::vector<int> MinimumErrorPath(std::span<const std::int64_t> cost, int steps, int positions)
{
    return OutOfMemoryAsError([&] {
        return leastPath(steps, positions, [&](int step, std::int64_t* out) {
            std::copy_n(cost.begin() + std::ptrdiff_t(step) * positions, positions, out);
        });
    });
}

void CutEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
              HorizontalEdge horizontalEdge)
{
    CheckBlendArguments(strengthV, strengthH, InstructionSet::Portable);
    if (!picture.hasPixels())
        return;
    OutOfMemoryAsError([&] {
        WithLayout(picture.layout, [&](auto samples) {
            using S = decltype(samples);
            const std::ptrdiff_t bytes = S::kPixelBytes;
            const int maxX = picture.width - 1, maxY = picture.height - 1;
            const bool right = horizontalEdge == HorizontalEdge::Right;
            std::uint8_t* left = picture.row(0);
            std::uint8_t* rightmost = picture.row(0) + maxX * bytes;
            cutBand<S>({right ? rightmost : left, right ? left : rightmost, picture.bytesPerLine, right ? -bytes : bytes,
                        picture.height, BandWidth(strengthH, picture.width)});
            const bool bottom = verticalEdge == VerticalEdge::Bottom;
            std::uint8_t* top = picture.row(0);
            std::uint8_t* last = picture.row(maxY);
            cutBand<S>({bottom ? last : top, bottom ? top : last, bytes,
                        bottom ? -picture.bytesPerLine : picture.bytesPerLine, picture.width, BandWidth(strengthV, picture.height)});
        });
    });
}

} // namespace tess

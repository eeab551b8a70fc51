#include "engine/cut_texture.h"

#include "engine/engine_error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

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

std::int64_t squaredDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    std::int64_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const std::int32_t difference = std::int32_t(a[c]) - std::int32_t(b[c]);
        sum += difference * difference;
    }
    return sum;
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

void cutBand(const Band& band)
{
    if (band.width <= 0)
        return;
    const int h = std::min(kFeatherHalfWidth, (band.width - 1) / 2);
    const int first = h + 1, positions = band.width - 2 * h; // b = first .. band - h
    const int span = 2 * h + 1;
    // The costs of one line at a time, from its errors e(0..band): only the path's
    // moves are kept for every pixel (a byte each). Every error is read before anything
    // is written: partners lie outside the band, or are the pixel itself.
    std::vector<std::int64_t> error(std::size_t(band.width) + 1);
    const auto lineCosts = [&](int along, std::int64_t* cost) {
        for (int d = 0; d <= band.width; ++d)
            error[std::size_t(d)] = squaredDifference(band.ownAt(along, d), band.partnerAt(along, d));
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
    const bool linesOuter = std::abs(band.dStep) < std::abs(band.alongStep);
    // Only d < b + h changes; (k own + (span - k) partner) / span rounded to nearest is
    // floor((2 num + span) / (2 span)), an odd span leaving no halves to break.
    const int reach = std::min(band.width, first + positions - 1 + h);
    for (int outer = 0; outer < (linesOuter ? band.lines : reach); ++outer)
        for (int inner = 0; inner < (linesOuter ? reach : band.lines); ++inner) {
            const int along = linesOuter ? outer : inner, d = linesOuter ? inner : outer;
            const int k = std::clamp(d - (first + path[std::size_t(along)]) + h + 1, 0, span);
            if (k == span)
                continue; // its own pixel
            std::uint8_t* own = band.ownAt(along, d);
            const std::uint8_t* partner = band.partnerAt(along, d);
            if (k == 0) { // most of the band: the partner whole
                own[0] = partner[0], own[1] = partner[1], own[2] = partner[2];
                continue;
            }
            for (int c = 0; c < 3; ++c)
                own[c] = std::uint8_t((2 * (k * own[c] + (span - k) * partner[c]) + span) / (2 * span));
        }
}

} // namespace

std::vector<int> MinimumErrorPath(std::span<const std::int64_t> cost, int steps, int positions)
{
    return leastPath(steps, positions, [&](int step, std::int64_t* out) {
        std::copy_n(cost.begin() + std::ptrdiff_t(step) * positions, positions, out);
    });
}

void CutEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
              HorizontalEdge horizontalEdge)
{
    CheckBlendArguments(strengthV, strengthH, InstructionSet::Portable);
    if (!picture.hasPixels())
        return;
    try {
        const int maxX = picture.width - 1, maxY = picture.height - 1;
        const bool right = horizontalEdge == HorizontalEdge::Right;
        std::uint8_t* left = picture.row(0);
        std::uint8_t* rightmost = picture.row(0) + std::ptrdiff_t(maxX) * 4;
        cutBand({right ? rightmost : left, right ? left : rightmost, picture.bytesPerLine, right ? -4 : 4, picture.height,
                 BandWidth(strengthH, maxX)});
        const bool bottom = verticalEdge == VerticalEdge::Bottom;
        std::uint8_t* top = picture.row(0);
        std::uint8_t* last = picture.row(maxY);
        cutBand({bottom ? last : top, bottom ? top : last, 4, bottom ? -picture.bytesPerLine : picture.bytesPerLine,
                 picture.width, BandWidth(strengthV, maxY)});
    } catch (const std::bad_alloc&) {
        throw EngineError::outOfMemory();
    }
}

} // namespace tess

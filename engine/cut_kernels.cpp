/*
 * Does the cut's pixel and path work in plain C++, one element at a time. When a cut is planned,
 * squared colour errors go into window sums, and these are the costs the path steps add up; when
 * it is applied, the two copying loops take partner colours as far as the path says. No kernel
 * keeps state between calls: the caller owns the arrays and carries one step's totals into the
 * next.
 */
#include "engine/cut_kernels.h"

#include <limits>

namespace tess::cut {
namespace {

void errorsPortable(const std::uint8_t* a, const std::uint8_t* b, bool mirrored, int count, std::int64_t* out)
{
    const std::ptrdiff_t bStep = mirrored ? -4 : 4;
    for (int i = 0; i < count; ++i, a += 4, b += bStep) {
        std::int64_t sum = 0;
        for (int lane = 0; lane < 3; ++lane) {
            const std::int64_t difference = std::int64_t(a[lane]) - b[lane];
            sum += difference * difference;
        }
        out[i] = sum;
    }
}

void windowsPortable(const std::int64_t* error, int window, int positions, std::int64_t* cost)
{
    for (int p = 0; p < positions; ++p) {
        std::int64_t sum = 0;
        for (int q = 0; q < window; ++q)
            sum += error[p + q];
        cost[p] = sum;
    }
}

void stepPortable(const std::int64_t* total, const std::int64_t* cost, std::int64_t* next, std::int8_t* moves,
                  int positions)
{
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    for (int p = 0; p < positions; ++p) {
        std::int64_t best = total[p];
        std::int8_t move = 0;
        // A neighbour beyond either end counts as the largest 64-bit value, which the strict
        // comparisons below can't pick, so it is never added to a cost.
        const std::int64_t before = p > 0 ? total[p - 1] : none, after = p + 1 < positions ? total[p + 1] : none;
        if (before < best) {
            best = before;
            move = -1;
        }
        // Compared with the winner so far, so a tie keeps the earlier choice: totals 4, 6, 4 give
        // the middle position move -1.
        if (after < best) {
            best = after;
            move = 1;
        }
        next[p] = best + cost[p];
        moves[p] = move;
    }
}

void takePortable(std::uint8_t* own, const std::uint8_t* b, bool mirrored, int count)
{
    const std::ptrdiff_t bStep = mirrored ? -4 : 4;
    for (int i = 0; i < count; ++i, own += 4, b += bStep)
        for (int lane = 0; lane < 3; ++lane)
            own[lane] = b[lane];
}

void takeWherePortable(std::uint8_t* own, const std::uint8_t* b, const int* path, int d, int count)
{
    for (int i = 0; i < count; ++i)
        if (path[i] >= d)
            for (int lane = 0; lane < 3; ++lane)
                own[4 * i + lane] = b[4 * i + lane];
}

} // namespace

const CutKernels kPortableCutKernels{errorsPortable, windowsPortable, stepPortable, takePortable, takeWherePortable};

} // namespace tess::cut

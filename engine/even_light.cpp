#include "engine/even_light.h"

#include "common/usable_cores.h"
#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"
#include "engine/texture_rules.h"
#include "engine/wrapped_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tess {
namespace {

// row(y) for every row on the pool, a few rows a job; rows are computed alone, so the
// sharing changes no bit.
template <class Row>
void forEachRow(LoopPool& pool, int rows, const Row& row)
{
    constexpr int kRowsPerJob = 16;
    pool.run((rows + kRowsPerJob - 1) / kRowsPerJob, [&](int job) {
        for (int y = job * kRowsPerJob, end = std::min(rows, y + kRowsPerJob); y < end; ++y)
            row(y);
    });
}

// The sum of a plane, row by row and then the rows' sums in order: the same for any
// number of threads.
double planeSum(LoopPool& pool, const std::vector<double>& plane, int width, int height)
{
    std::vector<double> rowSums(static_cast<std::size_t>(height));
    forEachRow(pool, height, [&](int y) {
        const double* row = plane.data() + std::size_t(y) * std::size_t(width);
        double sum = 0;
        for (int x = 0; x < width; ++x)
            sum += row[x];
        rowSums[std::size_t(y)] = sum;
    });
    double total = 0;
    for (const double sum : rowSums)
        total += sum;
    return total;
}

template <class S>
void evenLanes(PictureView picture, double sigma, int threads)
{
    const int width = picture.width, height = picture.height;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    const double max = S::kMax, floor = double(S::kMax / 255);
    LoopPool pool(ThreadsFor(threads));
    WrappedBlur blur(width, height, sigma, pool);
    std::vector<double> lane(pixels), weight;
    // The weight of each pixel's colour, a / max, and its low-pass.
    double weights = double(pixels);
    if constexpr (S::kAlpha) {
        weight.resize(pixels);
        forEachRow(pool, height, [&](int y) {
            const std::uint8_t* pixel = picture.row(y);
            for (int x = 0; x < width; ++x, pixel += bytes)
                weight[std::size_t(y) * std::size_t(width) + std::size_t(x)] = S::get(pixel, S::facts.alpha) / max;
        });
        weights = planeSum(pool, weight, width, height);
        if (weights <= 0)
            return; // nothing shows: no light to even out
        blur.apply(weight.data());
    }
    for (int i = 0; i < S::kColours; ++i) {
        const int l = S::kColourLanes[i];
        forEachRow(pool, height, [&](int y) {
            const std::uint8_t* pixel = picture.row(y);
            double* out = lane.data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x, pixel += bytes)
                out[x] = S::kAlpha ? S::get(pixel, l) * (S::get(pixel, S::facts.alpha) / max)
                                   : double(S::get(pixel, l));
        });
        const double mean = planeSum(pool, lane, width, height) / weights;
        blur.apply(lane.data());
        forEachRow(pool, height, [&](int y) {
            std::uint8_t* pixel = picture.row(y);
            const std::size_t first = std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x, pixel += bytes) {
                double low = lane[first + std::size_t(x)];
                if constexpr (S::kAlpha) {
                    const double w = weight[first + std::size_t(x)];
                    if (S::get(pixel, S::facts.alpha) == 0 || w <= 0)
                        continue; // unseen, or among the unseen: its colour stays
                    low /= w;
                }
                const double value = S::get(pixel, l) * mean / std::max(low, floor);
                S::put(pixel, l, std::clamp(std::lrint(value), 0L, long(S::kMax)));
            }
        });
    }
}

} // namespace

void EvenLight(PictureView picture, std::int32_t radiusPercent, int threads)
{
    if (radiusPercent < kLightRadiusRule.smallest || radiusPercent > kLightRadiusRule.largest)
        throw EngineError::invalidArgument("The radius of even light is out of its range");
    if (!picture.hasPixels())
        return;
    const double sigma = radiusPercent / 100.0 * std::min(picture.width, picture.height);
    OutOfMemoryAsError([&] {
        WithLayout(picture.layout, [&](auto samples) { evenLanes<decltype(samples)>(picture, sigma, threads); });
    });
}

std::uint64_t EvenLightScratchBytes(const LayoutFacts& facts) { return facts.hasAlpha() ? 16 : 8; }

} // namespace tess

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

// The row y's share of the step closed at the wrap of an axis of n lines with bands of
// w: +1 at the first line, -1 at the last, nothing outside the bands.
double closingWeight(int y, int n, int w)
{
    return std::max(0.0, double(w - y) / w) - std::max(0.0, double(w - (n - 1 - y)) / w);
}

// The band of an axis of n lines, or 0 where there is no wrap to close.
int bandOf(int n, double sigma)
{
    return n < 2 ? 0 : std::clamp(int(std::nearbyint(sigma)), 1, n / 2);
}

template <class S>
void closeLanes(PictureView picture, double sigma)
{
    const int width = picture.width, height = picture.height;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto weightOf = [](const std::uint8_t* pixel) {
        if constexpr (S::kAlpha)
            return S::get(pixel, S::facts.alpha) / double(S::kMax);
        else
            return 1.0;
    };
    // The alpha-weighted mean of lane l over `count` pixels from `first`, `step` bytes apart.
    const auto meanOf = [&](const std::uint8_t* first, std::ptrdiff_t step, int count, int l) {
        double sum = 0, weights = 0;
        for (int i = 0; i < count; ++i, first += step) {
            sum += S::get(first, l) * weightOf(first);
            weights += weightOf(first);
        }
        return weights > 0 ? sum / weights : 0.0;
    };
    const int rowsBand = bandOf(height, sigma), columnsBand = bandOf(width, sigma);
    double rowStep[3] = {}, columnStep[3] = {};
    for (int i = 0; i < S::kColours; ++i) {
        const int l = S::kColourLanes[i];
        if (rowsBand > 0)
            rowStep[i] = meanOf(picture.row(height - 1), bytes, width, l) - meanOf(picture.row(0), bytes, width, l);
        if (columnsBand > 0)
            columnStep[i] = meanOf(picture.row(0) + (width - 1) * bytes, picture.bytesPerLine, height, l) -
                            meanOf(picture.row(0), picture.bytesPerLine, height, l);
    }
    for (int y = 0; y < height; ++y) {
        const double down = rowsBand > 0 ? closingWeight(y, height, rowsBand) : 0.0;
        std::uint8_t* pixel = picture.row(y);
        for (int x = 0; x < width; ++x, pixel += bytes) {
            const double across = columnsBand > 0 ? closingWeight(x, width, columnsBand) : 0.0;
            if ((down == 0 && across == 0) || weightOf(pixel) == 0)
                continue;
            for (int i = 0; i < S::kColours; ++i) {
                const int l = S::kColourLanes[i];
                const double value = S::get(pixel, l) + rowStep[i] / 2 * down + columnStep[i] / 2 * across;
                S::put(pixel, l, std::clamp(std::lrint(value), 0L, long(S::kMax)));
            }
        }
    }
}

double sigmaOf(ConstPictureView picture, std::int32_t radiusPercent)
{
    if (radiusPercent < kLightRadiusRule.smallest || radiusPercent > kLightRadiusRule.largest)
        throw EngineError::invalidArgument("The radius of even light is out of its range");
    return radiusPercent / 100.0 * std::min(picture.width, picture.height);
}

} // namespace

void CloseMeanSteps(PictureView picture, std::int32_t radiusPercent)
{
    const double sigma = sigmaOf(picture, radiusPercent);
    if (!picture.hasPixels())
        return;
    WithLayout(picture.layout, [&](auto samples) { closeLanes<decltype(samples)>(picture, sigma); });
}

void EvenLight(PictureView picture, std::int32_t radiusPercent, int threads)
{
    const double sigma = sigmaOf(picture, radiusPercent);
    if (!picture.hasPixels())
        return;
    OutOfMemoryAsError([&] {
        WithLayout(picture.layout, [&](auto samples) { evenLanes<decltype(samples)>(picture, sigma, threads); });
    });
}

std::uint64_t EvenLightScratchBytes(const LayoutFacts& facts) { return facts.hasAlpha() ? 16 : 8; }

} // namespace tess

#include "engine/seam_meter.h"

#include "engine/engine_error.h"
#include "engine/pixel_samples.h"
#include "engine/wrapped_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tess {
namespace {

constexpr int kMirrorPairs = 6;      // K at the most
constexpr double kDoubledShare = 0.1; // a wrap step at most this share of the inner step
constexpr double kMirroredFrom = 0.5;
constexpr int kSampledLines = 256;   // inner pairs for the mirror figure on about this many lines
constexpr int kSpreadSide = 256;     // the blurred spread's reduced picture, shorter side

// The sample scale luminance is counted on: the layout's own for whole-number samples,
// the 16-bit one for float samples (full at 1), so that sums stay whole numbers.
template <class S>
constexpr std::int64_t kScale = S::kReal ? 65535 : S::kMax;

// Luminance times 1000 on that scale, a whole number: grey times 1000 for grey; with
// alpha premultiplied, 1000 L * a / max rounded to nearest (max is odd, so no value lies
// half-way). Float samples: 1000 L a times 65535, rounded half to even; brighter than
// white stays brighter, up to 64 times white (so that no sum over a picture overflows).
template <class S>
std::int64_t luminance(const std::uint8_t* pixel)
{
    if constexpr (S::kReal) {
        double value = S::kColours == 1 ? 1000.0 * S::get(pixel, S::facts.red)
                                        : 299.0 * S::get(pixel, S::facts.red) + 587.0 * S::get(pixel, S::facts.green) +
                                              114.0 * S::get(pixel, S::facts.blue);
        if constexpr (S::kAlpha)
            value *= S::get(pixel, S::facts.alpha);
        constexpr double kMost = 64 * 1000.0 * 65535.0;
        return std::llrint(std::clamp(value * 65535.0, -kMost, kMost));
    } else {
        std::int64_t value = 0;
        if constexpr (S::kColours == 1)
            value = 1000 * std::int64_t(S::get(pixel, S::facts.red));
        else
            value = 299 * std::int64_t(S::get(pixel, S::facts.red)) + 587 * std::int64_t(S::get(pixel, S::facts.green))
                  + 114 * std::int64_t(S::get(pixel, S::facts.blue));
        if constexpr (S::kAlpha)
            value = (2 * value * S::get(pixel, S::facts.alpha) + S::kMax) / (2 * S::kMax);
        return value;
    }
}

// A mean of luminance sums, on the 0..255 scale: a 16-bit sample is 257 times its level.
template <class S>
double mean(std::int64_t sum, std::int64_t count)
{
    return count > 0 ? double(sum) / (1000.0 * double(kScale<S> / 255)) / double(count) : 0.0;
}

// Where a mirror stands, as the pair it makes equal: lines (n - 1 - j - far, j + near).
struct MirrorPlace {
    int far, near;
};
constexpr std::array<MirrorPlace, 3> kMirrorPlaces{{{0, 0}, {0, 1}, {1, 0}}};

// The sums for one axis's mirror figure: across the wrap per place and pair, inside per
// distance (1..2K) with their counts.
struct MirrorSums {
    int pairs = 0; // K
    std::array<std::array<std::int64_t, kMirrorPairs>, kMirrorPlaces.size()> across{};
    std::array<std::int64_t, 2 * kMirrorPairs + 1> inside{}, insideCount{};

    explicit MirrorSums(int lines) : pairs(std::min(kMirrorPairs, lines / 4)) {}

    double figure(std::int64_t acrossCount) const
    {
        double best = 0;
        for (std::size_t place = 0; place < kMirrorPlaces.size(); ++place) {
            double wrap = 0, inner = 0;
            for (int j = 0; j < pairs; ++j) {
                const int distance = 2 * j + 1 + kMirrorPlaces[place].far + kMirrorPlaces[place].near;
                if (insideCount[std::size_t(distance)] == 0 || acrossCount == 0)
                    return 0;
                wrap += double(across[place][std::size_t(j)]) / double(acrossCount);
                inner += double(inside[std::size_t(distance)]) / double(insideCount[std::size_t(distance)]);
            }
            if (inner > 0)
                best = std::max(best, std::clamp(1 - wrap / inner, 0.0, 1.0));
        }
        return best;
    }
};

std::int64_t absoluteSum(const std::int64_t* a, const std::int64_t* b, int count)
{
    std::int64_t sum = 0;
    for (int x = 0; x < count; ++x)
        sum += std::llabs(a[x] - b[x]);
    return sum;
}

// The blurred spread of the reduced picture of blocks of `block` pixels a side whose
// luminance sums are `sums` (gridWidth x gridHeight; the last ones in a row or column
// cut short), in levels: `level` is a level's luminance sum.
double blurredSpread(const std::vector<std::int64_t>& sums, int width, int height, int block, int gridWidth,
                     int gridHeight, double level)
{
    std::vector<double> plane(sums.size());
    for (int gy = 0; gy < gridHeight; ++gy)
        for (int gx = 0; gx < gridWidth; ++gx) {
            const std::int64_t pixels =
                std::int64_t(std::min(block, width - gx * block)) * std::min(block, height - gy * block);
            const std::size_t i = std::size_t(gy) * std::size_t(gridWidth) + std::size_t(gx);
            plane[i] = double(sums[i]) / double(pixels) / level;
        }
    LoopPool pool(1);
    WrappedBlur blur(gridWidth, gridHeight, std::min(width, height) / 8.0 / double(block), pool);
    blur.apply(plane.data());
    double total = 0;
    for (const double value : plane)
        total += value;
    const double average = total / double(plane.size());
    double squares = 0;
    for (const double value : plane)
        squares += (value - average) * (value - average);
    return std::sqrt(squares / double(plane.size()));
}

template <class S>
SeamMeasure measure(ConstPictureView picture)
{
    const int width = picture.width, height = picture.height;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto columns = static_cast<std::size_t>(width);
    MirrorSums rowMirror(height), columnMirror(width);
    const int rowPairs = rowMirror.pairs, columnPairs = columnMirror.pairs;
    // The last 2K + 1 rows (two at least: a row and the one above), row y at y mod
    // their number, and the first K + 1 rows.
    const int kept = std::max(2, 2 * rowPairs + 1);
    std::vector<std::int64_t> recent(columns * std::size_t(kept)), firstRows(columns * std::size_t(rowPairs + 1));
    const auto rowAt = [&](int y) { return recent.data() + columns * std::size_t(y % kept); };
    const int stride = std::max(1, height / kSampledLines); // rows the inner pairs are taken on
    // The reduced picture for the blurred spread.
    const int block = std::max(1, std::min(width, height) / kSpreadSide);
    const int gridWidth = (width + block - 1) / block, gridHeight = (height + block - 1) / block;
    std::vector<std::int64_t> gridSums(std::size_t(gridWidth) * std::size_t(gridHeight));

    std::int64_t rowSteps = 0, columnSteps = 0, columnWrap = 0;
    for (int y = 0; y < height; ++y) {
        std::int64_t* current = rowAt(y);
        const std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x)
            current[x] = luminance<S>(row + x * bytes);
        columnSteps += absoluteSum(current + 1, current, width - 1);
        columnWrap += std::llabs(current[width - 1] - current[0]);
        if (y > 0)
            rowSteps += absoluteSum(current, rowAt(y - 1), width);
        if (y <= rowPairs)
            std::copy(current, current + width, firstRows.data() + columns * std::size_t(y));
        // Columns either side of the wrap, and columns as far apart inside.
        for (int j = 0; j < columnPairs; ++j)
            for (std::size_t place = 0; place < kMirrorPlaces.size(); ++place)
                columnMirror.across[place][std::size_t(j)] +=
                    std::llabs(current[width - 1 - j - kMirrorPlaces[place].far] -
                               current[j + kMirrorPlaces[place].near]);
        if (y % stride == 0)
            for (int d = 1; d <= 2 * columnPairs; ++d) {
                columnMirror.inside[std::size_t(d)] += absoluteSum(current + d, current, width - d);
                columnMirror.insideCount[std::size_t(d)] += width - d;
            }
        if (y % stride == 0)
            for (int d = 1; d <= 2 * rowPairs && d <= y; ++d) {
                rowMirror.inside[std::size_t(d)] += absoluteSum(current, rowAt(y - d), width);
                rowMirror.insideCount[std::size_t(d)] += width;
            }
        std::int64_t* cells = gridSums.data() + std::size_t(y / block) * std::size_t(gridWidth);
        for (int cell = 0, x = 0; cell < gridWidth; ++cell) {
            std::int64_t sum = 0;
            for (const int end = std::min(width, x + block); x < end; ++x)
                sum += current[x];
            cells[cell] += sum;
        }
    }
    const std::int64_t* lastRow = rowAt(height - 1);
    const std::int64_t rowWrap = absoluteSum(lastRow, firstRows.data(), width);
    // Rows either side of the wrap: the last ones are still among the recent.
    for (int j = 0; j < rowPairs; ++j)
        for (std::size_t place = 0; place < kMirrorPlaces.size(); ++place)
            rowMirror.across[place][std::size_t(j)] +=
                absoluteSum(rowAt(height - 1 - j - kMirrorPlaces[place].far),
                            firstRows.data() + columns * std::size_t(j + kMirrorPlaces[place].near), width);

    SeamMeasure result;
    result.topBottom = {mean<S>(rowWrap, width), mean<S>(rowSteps, std::int64_t(height - 1) * width),
                        rowMirror.figure(width)};
    result.leftRight = {mean<S>(columnWrap, height), mean<S>(columnSteps, std::int64_t(width - 1) * height),
                        columnMirror.figure(height)};
    result.blurredSpread =
        blurredSpread(gridSums, width, height, block, gridWidth, gridHeight, 1000.0 * double(kScale<S> / 255));
    return result;
}

} // namespace

double AxisSeam::ratio() const
{
    // Rows all alike make the first and the last alike too.
    return innerStep > 0 ? wrapStep / innerStep : 1.0;
}

bool AxisSeam::doubled() const { return innerStep > 0 && wrapStep <= kDoubledShare * innerStep; }

bool AxisSeam::mirrored() const { return mirror >= kMirroredFrom; }

double AxisSeam::reading() const
{
    return doubled() || mirrored() ? std::max(ratio(), 1.0 + mirror) : ratio();
}

SeamMeasure MeasureSeams(ConstPictureView picture)
{
    if (!picture.hasPixels())
        return {};
    return OutOfMemoryAsError(
        [&] { return WithLayout(picture.layout, [&](auto samples) { return measure<decltype(samples)>(picture); }); });
}

double Repetition(const SeamMeasure& region, const SeamMeasure& texture)
{
    // Below a millionth of a level a spread is the transforms' rounding, not light.
    constexpr double kNoSpread = 1e-6;
    return region.blurredSpread > kNoSpread ? texture.blurredSpread / region.blurredSpread : 1.0;
}

} // namespace tess

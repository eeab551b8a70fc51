#include "engine/seam_meter.h"

#include "engine/engine_error.h"
#include "engine/pixel_samples.h"

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace tess {
namespace {

// Luminance times 1000 on the layout's sample scale, a whole number: grey times 1000
// for grey; with alpha premultiplied, 1000 L * a / max rounded to nearest (max is odd,
// so no value lies half-way).
// Float samples are summed as doubles: 1000 L * a with no rounding.
template <class S>
using Luminance = std::conditional_t<S::kReal, double, std::int64_t>;

template <class S>
Luminance<S> luminance(const std::uint8_t* pixel)
{
    using L = Luminance<S>;
    L value = 0;
    if constexpr (S::kColours == 1)
        value = 1000 * L(S::get(pixel, S::facts.red));
    else
        value = 299 * L(S::get(pixel, S::facts.red)) + 587 * L(S::get(pixel, S::facts.green))
              + 114 * L(S::get(pixel, S::facts.blue));
    if constexpr (S::kReal && S::kAlpha)
        value *= S::get(pixel, S::facts.alpha);
    else if constexpr (S::kAlpha)
        value = (2 * value * S::get(pixel, S::facts.alpha) + S::kMax) / (2 * S::kMax);
    return value;
}

// A mean of luminance sums, on the 0..255 scale: a 16-bit sample is 257 times its level,
// a float one 1/255 of it.
template <class S>
double mean(Luminance<S> sum, std::int64_t count)
{
    const double scale = S::kReal ? 1000.0 / 255.0 : 1000.0 * double(S::kMax / 255);
    return count > 0 ? double(sum) / scale / double(count) : 0.0;
}

template <class S>
SeamMeasure measure(ConstPictureView picture)
{
    const int width = picture.width, height = picture.height;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto columns = static_cast<std::size_t>(width);
    using L = Luminance<S>;
    std::vector<L> above(columns), current(columns), firstRow(columns);
    L rowSteps = 0, columnSteps = 0, columnWrap = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x)
            current[std::size_t(x)] = luminance<S>(row + x * bytes);
        for (int x = 1; x < width; ++x)
            columnSteps += std::abs(current[std::size_t(x)] - current[std::size_t(x - 1)]);
        columnWrap += std::abs(current[std::size_t(width - 1)] - current[0]);
        if (y == 0)
            firstRow = current;
        else
            for (int x = 0; x < width; ++x)
                rowSteps += std::abs(current[std::size_t(x)] - above[std::size_t(x)]);
        above.swap(current);
    }
    L rowWrap = 0; // `above` holds the last row
    for (int x = 0; x < width; ++x)
        rowWrap += std::abs(above[std::size_t(x)] - firstRow[std::size_t(x)]);
    SeamMeasure result;
    result.topBottom = {mean<S>(rowWrap, width), mean<S>(rowSteps, std::int64_t(height - 1) * width)};
    result.leftRight = {mean<S>(columnWrap, height), mean<S>(columnSteps, std::int64_t(width - 1) * height)};
    return result;
}

} // namespace

double AxisSeam::ratio() const
{
    // Rows all alike make the first and the last alike too.
    return innerStep > 0 ? wrapStep / innerStep : 1.0;
}

SeamMeasure MeasureSeams(ConstPictureView picture)
{
    if (!picture.hasPixels())
        return {};
    return OutOfMemoryAsError(
        [&] { return WithLayout(picture.layout, [&](auto samples) { return measure<decltype(samples)>(picture); }); });
}

} // namespace tess

#include "engine/seam_meter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tess {
namespace {

// Luminance times 1000, a whole number.
std::int64_t luminance(const std::uint8_t* pixel) { return 299 * pixel[2] + 587 * pixel[1] + 114 * pixel[0]; }

double mean(std::int64_t sum, std::int64_t count) { return count > 0 ? double(sum) / 1000.0 / double(count) : 0.0; }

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
    const int width = picture.width, height = picture.height;
    const auto columns = static_cast<std::size_t>(width);
    std::vector<std::int64_t> above(columns), current(columns), firstRow(columns);
    std::int64_t rowSteps = 0, columnSteps = 0, columnWrap = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x)
            current[std::size_t(x)] = luminance(row + std::ptrdiff_t(x) * 4);
        for (int x = 1; x < width; ++x)
            columnSteps += std::llabs(current[std::size_t(x)] - current[std::size_t(x - 1)]);
        columnWrap += std::llabs(current[std::size_t(width - 1)] - current[0]);
        if (y == 0)
            firstRow = current;
        else
            for (int x = 0; x < width; ++x)
                rowSteps += std::llabs(current[std::size_t(x)] - above[std::size_t(x)]);
        above.swap(current);
    }
    std::int64_t rowWrap = 0; // `above` holds the last row
    for (int x = 0; x < width; ++x)
        rowWrap += std::llabs(above[std::size_t(x)] - firstRow[std::size_t(x)]);
    SeamMeasure measure;
    measure.topBottom = {mean(rowWrap, width), mean(rowSteps, std::int64_t(height - 1) * width)};
    measure.leftRight = {mean(columnWrap, height), mean(columnSteps, std::int64_t(width - 1) * height)};
    return measure;
}

} // namespace tess

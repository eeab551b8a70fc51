// Goals on real photos (tests/engine/photos). Even light, on photos whose light falls
// off across the picture: with the start radius, the light step between the tile's
// halves at most half the photo's and no more than the method leaves without it, and at
// least 0.98 of the detail kept. The pattern period, on a brick wall: with the region's
// height snapped to whole periods, the mortar rows' positions agree across the wrap. The
// seam reading, which tells a mirror at the wrap from a seamless one.
#include "engine/pattern_period.h"
#include "engine/seam_meter.h"
#include "engine/texture_run.h"

#include "test_photos.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace tess::test {
namespace {

double luminance(const TestPicture& picture, int x, int y)
{
    const Bgrx p = picture.at(x, y);
    return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
}

// The larger of the mean luminance differences between the left and right halves and
// between the top and bottom halves, in levels: what shows as a stripe in a tiling.
double halvesStep(const TestPicture& picture)
{
    double left = 0, right = 0, top = 0, bottom = 0;
    const int w = picture.width, h = picture.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double l = luminance(picture, x, y);
            (2 * x < w ? left : right) += l;
            (2 * y < h ? top : bottom) += l;
        }
    const double half = double(w) * h / 2;
    return std::max(std::abs(left - right), std::abs(top - bottom)) / half;
}

// Mean of |L(x+1, y) - L(x, y)| + |L(x, y+1) - L(x, y)| over the picture.
double detail(const TestPicture& picture)
{
    double sum = 0;
    for (int y = 0; y + 1 < picture.height; ++y)
        for (int x = 0; x + 1 < picture.width; ++x) {
            const double l = luminance(picture, x, y);
            sum += std::abs(luminance(picture, x + 1, y) - l) + std::abs(luminance(picture, x, y + 1) - l);
        }
    return sum / (double(picture.width - 1) * (picture.height - 1));
}

TestPicture makeTexture(const TestPicture& photo, TextureSettings settings)
{
    const SelectionRect whole{0, 0, double(photo.width), double(photo.height)};
    const CapturePlan plan = PlanTexture(photo.width, photo.height, whole, settings);
    TestPicture work(plan.workWidth, plan.workHeight), texture(plan.workWidth, plan.workHeight);
    EXPECT_TRUE(MakeTexture(photo.view(), plan, settings, work.view(), texture.view()));
    return texture;
}

class EvenLightGoal : public testing::TestWithParam<const char*> {};

TEST_P(EvenLightGoal, HalvesTheLightStepAndKeepsTheDetail)
{
    const TestPicture photo = loadPhoto(GetParam());
    ASSERT_GT(photo.width, 0);
    // The photos are chosen for a light step a tiling shows.
    const double photoStep = halvesStep(photo);
    EXPECT_GT(photoStep, 5.0);
    for (const MethodRow& method : TextureMethods()) {
        TextureSettings plain;
        plain.method = method.id;
        TextureSettings evened = plain;
        evened.evenLight = true;
        const TestPicture before = makeTexture(photo, plain), after = makeTexture(photo, evened);
        const double kept = detail(after) / detail(before);
        std::printf("%-10s %-6s light step: photo %.2f, without %.2f, with %.2f; detail kept %.3f\n", GetParam(),
                    method.name, photoStep, halvesStep(before), halvesStep(after), kept);
        // Smooth alone already takes the slope's ramp away, so against the photo; and
        // never more than the method leaves without it.
        EXPECT_LE(halvesStep(after), 0.5 * photoStep) << method.name;
        EXPECT_LE(halvesStep(after), halvesStep(before)) << method.name;
        EXPECT_GE(kept, 0.98) << method.name;
        // Smooth closes what is left of the step at the wrap: still as invisible as a row.
        if (!method.bands) {
            const SeamMeasure seams = MeasureSeams(after.view());
            EXPECT_LE(seams.topBottom.reading(), 1.0) << method.name;
            EXPECT_LE(seams.leftRight.reading(), 1.0) << method.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, EvenLightGoal, testing::Values("grass01", "pebbles01", "rock02"),
                         [](const auto& info) { return std::string(info.param); });

// The mortar rows of a region of rows 0..height-1: the darkest row of each run of rows
// whose mean luminance lies a standard deviation below the region's.
std::vector<int> mortarRows(const TestPicture& photo, int width, int height)
{
    std::vector<double> profile(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            profile[std::size_t(y)] += luminance(photo, x, y) / width;
    }
    double mean = 0, squares = 0;
    for (const double v : profile)
        mean += v / height;
    for (const double v : profile)
        squares += (v - mean) * (v - mean) / height;
    const double below = mean - std::sqrt(squares);
    std::vector<int> rows;
    for (int y = 0; y < height;) {
        if (profile[std::size_t(y)] >= below) {
            ++y;
            continue;
        }
        int darkest = y;
        for (; y < height && profile[std::size_t(y)] < below; ++y)
            if (profile[std::size_t(y)] < profile[std::size_t(darkest)])
                darkest = y;
        rows.push_back(darkest);
    }
    return rows;
}

// How far the spacing across the wrap (from the last mortar row to the first one of the
// next tile) is from the median spacing inside.
double wrapSpacingError(const std::vector<int>& rows, int height)
{
    std::vector<int> gaps;
    for (std::size_t i = 1; i < rows.size(); ++i)
        gaps.push_back(rows[i] - rows[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    return std::abs(double(rows.front() + height - rows.back()) - gaps[gaps.size() / 2]);
}

TEST(PatternPeriodGoal, MortarRowsContinueAcrossTheWrapOnceSnapped)
{
    const TestPicture photo = loadPhoto("oa-streetbricks14");
    ASSERT_GT(photo.width, 0);
    // 170 rows are about 14.4 courses: the unsnapped wrap is off by about half a course.
    const int width = photo.width, height = 170;
    const std::vector<int> before = mortarRows(photo, width, height);
    ASSERT_GE(before.size(), 10u);
    EXPECT_GT(wrapSpacingError(before, height), 3.0) << "the region was whole courses already";

    TestPicture copy = photo;
    const PatternPeriod period = MeasurePeriod(copy.region(0, 0, width, height));
    ASSERT_TRUE(period.down.found());
    const int snapped = SnapToPeriod(height, period.down, photo.height, 6);
    const std::vector<int> after = mortarRows(photo, width, snapped);
    std::printf("period %.2f x %.2f (strength %.2f, %.2f), height %d -> %d, wrap off by %.1f -> %.1f\n",
                period.across.period, period.down.period, period.across.strength, period.down.strength, height, snapped,
                wrapSpacingError(before, height), wrapSpacingError(after, snapped));
    EXPECT_LE(wrapSpacingError(after, snapped), 2.0);
}

// Smooth on bricks: without even light the edges' disagreement is spread as a slope and
// the courses of a tile darken from one side to the other; with it the courses stay as
// even as the other methods leave them. The spread is that of the mean luminance of
// 12-row blocks (about a course each).
double courseSpread(const TestPicture& picture)
{
    std::vector<double> blocks;
    for (int top = 0; top + 12 <= picture.height; top += 12) {
        double sum = 0;
        for (int y = top; y < top + 12; ++y)
            for (int x = 0; x < picture.width; ++x)
                sum += luminance(picture, x, y);
        blocks.push_back(sum / (12.0 * picture.width));
    }
    double mean = 0, squares = 0;
    for (const double b : blocks)
        mean += b / double(blocks.size());
    for (const double b : blocks)
        squares += (b - mean) * (b - mean) / double(blocks.size());
    return std::sqrt(squares);
}

TEST(EvenLightGoal, SmoothKeepsEvenCoursesOnBricks)
{
    TestPicture photo = loadPhoto("oa-streetbricks14");
    ASSERT_GT(photo.width, 0);
    TestPicture region(photo.width, 170);
    for (int y = 0; y < 170; ++y)
        for (int x = 0; x < photo.width; ++x)
            region.set(x, y, photo.at(x, y));
    TextureSettings smooth;
    smooth.method = TextureMethod::Smooth;
    TextureSettings evened = smooth;
    evened.evenLight = true;
    const double without = courseSpread(makeTexture(region, smooth)), with = courseSpread(makeTexture(region, evened));
    std::printf("bricks smooth: course spread %.2f without even light, %.2f with; the region's own %.2f\n", without,
                with, courseSpread(region));
    EXPECT_LE(with, 0.5 * without);
    EXPECT_LE(with, courseSpread(region));
}

// The seam reading on real photos: the mirror blend and the cut leave a doubled row and
// a mirror at the wrap, which reads as seen (at least 1.0, the mirror figure at least
// 0.5); smooth and patch leave neither, and read their step. The region as it was shows no mirror.
class ReadingTellsTheTruth : public testing::TestWithParam<const char*> {};

TEST_P(ReadingTellsTheTruth, MirrorsReadAsSeen)
{
    const TestPicture photo = loadPhoto(GetParam());
    ASSERT_GT(photo.width, 0);
    const SeamMeasure region = MeasureSeams(photo.view());
    for (const AxisSeam& axis : {region.topBottom, region.leftRight})
        EXPECT_LT(axis.mirror, 0.3);
    for (const MethodRow& method : TextureMethods()) {
        TextureSettings settings;
        settings.method = method.id;
        const SeamMeasure m = MeasureSeams(makeTexture(photo, settings).view());
        for (const AxisSeam& axis : {m.topBottom, m.leftRight}) {
            if (method.id == TextureMethod::Mirror || method.id == TextureMethod::Cut) {
                EXPECT_GE(axis.mirror, 0.5) << method.name;
                EXPECT_GE(axis.reading(), 1.5) << method.name;
                EXPECT_LT(axis.ratio(), 0.1) << method.name; // the step alone says "better than invisible"
            } else {
                EXPECT_LT(axis.mirror, 0.3) << method.name;
                EXPECT_DOUBLE_EQ(axis.reading(), axis.ratio()) << method.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, ReadingTellsTheTruth,
                         testing::Values("grass01", "pebbles01", "rock02", "sand01", "oa-streetbricks14"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace tess::test

// The pattern period on pictures whose periods are known, and the snapping of a side to
// whole periods.
#include "engine/pattern_period.h"

#include "layout_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace tess::test {
namespace {

// Waves of `across` pixels along x and `down` along y over grain, at the layout's depth;
// alpha, where there is one, full.
SamplePicture waves(int width, int height, PixelLayout layout, double across, double down, std::uint32_t seed)
{
    SamplePicture picture(width, height, layout);
    const LayoutFacts facts = FactsOf(layout);
    const double max = facts.maxSample();
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double level = 0.5 + 0.2 * std::cos(2 * std::numbers::pi * x / across) +
                                 0.15 * std::cos(2 * std::numbers::pi * y / down) + 0.1 * double(random() % 1000) / 1000 +
                                 0.1 * x / width; // a light slope, which the period must not see
            const int value = int(std::clamp(std::nearbyint(level * 0.8 * max), 0.0, max));
            Samples4& pixel = picture.at(x, y);
            for (const int lane : {facts.red, facts.green, facts.blue})
                pixel[std::size_t(lane)] = value;
            if (facts.alpha >= 0)
                pixel[std::size_t(facts.alpha)] = facts.maxSample();
        }
    return picture;
}

class PeriodOfWaves : public testing::TestWithParam<PixelLayout> {};

TEST_P(PeriodOfWaves, FoundWithinATenthOfAPixel)
{
    const SamplePicture picture = waves(203, 150, GetParam(), 9.5, 14.0, 3);
    PlacedSamples placed(picture, Layout::BottomUp);
    const PatternPeriod period = MeasurePeriod(placed.view());
    EXPECT_NEAR(period.across.period, 9.5, 0.1);
    EXPECT_NEAR(period.down.period, 14.0, 0.1);
    EXPECT_GT(period.across.strength, 0.3);
    EXPECT_GT(period.down.strength, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PeriodOfWaves, testing::ValuesIn(kAllLayouts),
                         [](const auto& info) { return nameOf(info.param); });

// Bricks 30 long and 10 high (a mortar line of 2 on each), every other course shifted by
// half a brick: along x the brick, along y the two courses after which the bond repeats.
TEST(PatternPeriod, HalfBondBricksRepeatEveryTwoCourses)
{
    SamplePicture picture(240, 160, PixelLayout::Bgrx8);
    std::mt19937 random(5);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            const int course = y / 10, along = (x + (course % 2) * 15) % 30;
            const bool mortar = y % 10 < 2 || along < 2;
            const int level = (mortar ? 200 : 90) + int(random() % 30);
            picture.at(x, y) = {level, level, level, 0};
        }
    PlacedSamples placed(picture, Layout::Plain);
    const PatternPeriod period = MeasurePeriod(placed.view());
    EXPECT_NEAR(period.across.period, 30.0, 0.2);
    EXPECT_NEAR(period.down.period, 20.0, 0.2);
}

TEST(PatternPeriod, NoneInNoiseFlatOrTinyPictures)
{
    SamplePicture flat(50, 40, PixelLayout::Rgbx16);
    for (Samples4& pixel : flat.pixels)
        pixel = {30000, 20000, 10000, 0};
    SamplePicture noise = randomSamples(120, 90, PixelLayout::Bgrx8, 8);
    for (const SamplePicture& picture : {flat, noise, waves(7, 7, PixelLayout::Bgrx8, 3, 3, 1)}) {
        PlacedSamples placed(picture, Layout::Padded);
        const PatternPeriod period = MeasurePeriod(placed.view());
        EXPECT_FALSE(period.across.found()) << picture.width << ": " << period.across.period;
        EXPECT_FALSE(period.down.found()) << picture.width << ": " << period.down.period;
    }
    EXPECT_FALSE(MeasurePeriod(ConstPictureView{}).down.found());
}

// A side beyond 2048 pixels is measured in its middle, which holds the same pattern.
TEST(PatternPeriod, MeasuresTheMiddleOfALargePicture)
{
    PlacedSamples placed(waves(2600, 40, PixelLayout::Grey16, 13.25, 9.0, 6), Layout::Plain);
    const PatternPeriod period = MeasurePeriod(placed.view());
    EXPECT_NEAR(period.across.period, 13.25, 0.05);
    EXPECT_NEAR(period.down.period, 9.0, 0.1);
}

TEST(PatternPeriod, SameForAnyThreadCount)
{
    PlacedSamples placed(waves(300, 200, PixelLayout::Rgba16, 17.3, 23.1, 4), Layout::Inside);
    const PatternPeriod alone = MeasurePeriod(placed.view(), 1);
    for (const int threads : {2, 5, 0}) {
        const PatternPeriod shared = MeasurePeriod(placed.view(), threads);
        EXPECT_EQ(shared.across.period, alone.across.period) << threads;
        EXPECT_EQ(shared.down.period, alone.down.period) << threads;
    }
}

TEST(PatternPeriod, SnapsASideToWholePeriods)
{
    struct Case {
        int side;
        double period;
        int room, smallest, snapped;
    };
    const Case cases[] = {
        {170, 11.66, 176, 6, 175},  // 14.6 periods: 15 of them, 174.9
        {170, 11.66, 172, 6, 163},  // 15 do not fit: 14
        {100, 12.5, 1000, 6, 100},  // already 8
        {101, 12.5, 1000, 6, 100},  // 8.08: 8
        {5, 12.5, 1000, 6, 12},     // at least one period, 12.5 rounded half to even
        {20, 2.5, 1000, 6, 20},     // 8 periods of 2.5
        {7, 4.0, 7, 6, 7},          // 2 periods need 8, one is too small: as it was
        {30, 0.0, 100, 6, 30},      // no period
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapToPeriod(c.side, {c.period, 1.0}, c.room, c.smallest), c.snapped) << c.side << ", " << c.period;
}

} // namespace
} // namespace tess::test

#include "engine/seam_meter.h"

#include "layout_pictures.h"
#include "test_pictures.h"

#include <gtest/gtest.h>


namespace tess::test {
namespace {

TestPicture grey(int width, int height, auto level)
{
    TestPicture picture(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = std::uint8_t(level(x, y));
            picture.set(x, y, {v, v, v, 0x00});
        }
    return picture;
}

// Grey levels, so luminance is the level itself (0.299 + 0.587 + 0.114 = 1).
// Rows 10, 12, 14, 16 (steps of 2 inside, 6 across the wrap); columns 0, 3, 6
// (steps of 3 inside, 6 across).
TEST(SeamMeter, KnownStepsOfAGreyRamp)
{
    const TestPicture picture = grey(3, 4, [](int x, int y) { return 10 + 2 * y + 3 * x; });
    const SeamMeasure m = MeasureSeams(picture.view());
    EXPECT_DOUBLE_EQ(m.topBottom.wrapStep, 6.0);
    EXPECT_DOUBLE_EQ(m.topBottom.innerStep, 2.0);
    EXPECT_DOUBLE_EQ(m.topBottom.ratio(), 3.0);
    EXPECT_DOUBLE_EQ(m.leftRight.wrapStep, 6.0);
    EXPECT_DOUBLE_EQ(m.leftRight.innerStep, 3.0);
    EXPECT_DOUBLE_EQ(m.leftRight.ratio(), 2.0);
}

// Pure red steps count 0.299 each, blue ones 0.114; the X byte counts nothing.
TEST(SeamMeter, WeighsChannelsAsLuminanceAndSkipsX)
{
    TestPicture picture(2, 2);
    picture.set(0, 0, {0, 0, 0, 0xFF});
    picture.set(1, 0, {0, 0, 100, 0x00}); // red 100: 29.9
    picture.set(0, 1, {200, 0, 0, 0x7F}); // blue 200: 22.8
    picture.set(1, 1, {200, 0, 100, 0xFF});
    const SeamMeasure m = MeasureSeams(picture.view());
    // Two rows: the one inner pair and the wrap pair are the same columns.
    EXPECT_DOUBLE_EQ(m.topBottom.wrapStep, 22.8);
    EXPECT_DOUBLE_EQ(m.topBottom.innerStep, 22.8);
    EXPECT_DOUBLE_EQ(m.leftRight.wrapStep, 29.9);
    EXPECT_DOUBLE_EQ(m.leftRight.ratio(), 1.0);
}

TEST(SeamMeter, FlippedViewMeasuresTheSame)
{
    const TestPicture picture = randomPicture(17, 11, 5, 4);
    const SeamMeasure up = MeasureSeams(picture.view()), down = MeasureSeams(picture.view().flipped());
    EXPECT_DOUBLE_EQ(up.topBottom.ratio(), down.topBottom.ratio());
    EXPECT_DOUBLE_EQ(up.leftRight.ratio(), down.leftRight.ratio());
}

TEST(SeamMeter, PicturesWithoutInnerSteps)
{
    // One row 0, 4, 8, 12, 16: no row steps; columns step 4 inside and 16 across.
    const TestPicture row = grey(5, 1, [](int x, int) { return 4 * x; });
    EXPECT_DOUBLE_EQ(MeasureSeams(row.view()).topBottom.ratio(), 1.0);
    EXPECT_DOUBLE_EQ(MeasureSeams(row.view()).leftRight.ratio(), 4.0);
    const TestPicture flat = grey(4, 3, [](int, int) { return 77; });
    EXPECT_DOUBLE_EQ(MeasureSeams(flat.view()).leftRight.ratio(), 1.0);
    EXPECT_DOUBLE_EQ(MeasureSeams(PictureView{}).topBottom.ratio(), 1.0);
}

// A 16-bit picture with samples 257 times an 8-bit one's measures the same steps, on the
// 0..255 scale; grey measures its level. With alpha the premultiplied luminance is
// rounded at either size, so the two agree within a thousandth.
TEST(SeamMeter, SixteenBitsMeasureOnTheEightBitScale)
{
    struct Case {
        PixelLayout narrow, wide;
        double tolerance;
    };
    for (const Case c : {Case{PixelLayout::Bgrx8, PixelLayout::Rgbx16, 1e-12}, Case{PixelLayout::Bgrx8, PixelLayout::Grey16, 1e-12},
                         Case{PixelLayout::Bgra8, PixelLayout::Rgba16, 1e-3}}) {
        SamplePicture narrow = randomSamples(23, 17, c.narrow, 8);
        SamplePicture wide(23, 17, c.wide);
        for (std::size_t i = 0; i < narrow.pixels.size(); ++i) {
            Samples4& n = narrow.pixels[i];
            if (c.wide == PixelLayout::Grey16) {
                n = {n[1], n[1], n[1], n[3]};
                wide.pixels[i] = {257 * n[1], 0, 0, 0};
            } else {
                wide.pixels[i] = {257 * n[2], 257 * n[1], 257 * n[0], 257 * n[3]};
            }
        }
        PlacedSamples a(narrow, Layout::Padded), b(wide, Layout::BottomUp);
        const SeamMeasure m8 = MeasureSeams(a.view()), m16 = MeasureSeams(b.view());
        for (const auto& [x, y] : {std::pair{m8.topBottom, m16.topBottom}, std::pair{m8.leftRight, m16.leftRight}}) {
            EXPECT_NEAR(y.wrapStep, x.wrapStep, c.tolerance) << nameOf(c.wide);
            EXPECT_NEAR(y.innerStep, x.innerStep, c.tolerance) << nameOf(c.wide);
            EXPECT_GT(x.innerStep, 10.0);
        }
    }
}

// Luminance over black: white beside invisible white is a step of 255, half-visible
// white one of 127.5 (rounded to a thousandth of a level), and colours nobody sees
// count nothing.
TEST(SeamMeter, AlphaCountsAsShownOverBlack)
{
    for (const PixelLayout layout : {PixelLayout::Bgra8, PixelLayout::Rgba16}) {
        const int max = FactsOf(layout).maxSample();
        SamplePicture row(3, 1, layout);
        row.at(0, 0) = {max, max, max, max};
        row.at(1, 0) = {max, max, max, max / 2};
        row.at(2, 0) = {max, max, max, 0};
        PlacedSamples placed(row, Layout::Padded);
        const SeamMeasure m = MeasureSeams(placed.view());
        EXPECT_NEAR(m.leftRight.wrapStep, 255.0, 1e-9) << nameOf(layout);
        EXPECT_NEAR(m.leftRight.innerStep, 127.5, 1e-3) << nameOf(layout);

        SamplePicture invisible = randomSamples(9, 7, layout, 3);
        for (Samples4& pixel : invisible.pixels)
            pixel[3] = 0;
        PlacedSamples hidden(invisible, Layout::Plain);
        const SeamMeasure none = MeasureSeams(hidden.view());
        EXPECT_EQ(none.topBottom.innerStep, 0.0);
        EXPECT_EQ(none.leftRight.wrapStep, 0.0);
    }
}

} // namespace
} // namespace tess::test

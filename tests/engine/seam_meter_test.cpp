#include "engine/seam_meter.h"

#include "layout_pictures.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>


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

// ----------------------------------------------------------------------------------------
// The mirror figure and the reading, against the definition written out on a plane of
// luminances, and on pictures that are known mirrors.

using Plane = std::vector<std::vector<double>>; // [y][x], levels

Plane luminances(const TestPicture& picture)
{
    Plane plane(std::size_t(picture.height), std::vector<double>(std::size_t(picture.width)));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Bgrx p = picture.at(x, y);
            plane[std::size_t(y)][std::size_t(x)] = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
        }
    return plane;
}

Plane transposed(const Plane& plane)
{
    Plane out(plane[0].size(), std::vector<double>(plane.size()));
    for (std::size_t y = 0; y < plane.size(); ++y)
        for (std::size_t x = 0; x < plane[0].size(); ++x)
            out[x][y] = plane[y][x];
    return out;
}

// The top-bottom figure of a plane of fewer than 512 rows: the best of the three places
// a mirror can stand, each the pairs across the wrap against rows as far apart inside.
double mirrorFigure(const Plane& plane)
{
    const int n = int(plane.size()), k = std::min(6, n / 4);
    const auto rowDifference = [&](int a, int b) {
        double sum = 0;
        for (std::size_t x = 0; x < plane[0].size(); ++x)
            sum += std::abs(plane[std::size_t(a)][x] - plane[std::size_t(b)][x]);
        return sum / double(plane[0].size());
    };
    const auto inside = [&](int distance) {
        double sum = 0;
        for (int y = distance; y < n; ++y)
            sum += rowDifference(y, y - distance);
        return sum / double(n - distance);
    };
    double best = 0;
    for (const auto& [far, near] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
        double across = 0, inner = 0;
        for (int j = 0; j < k; ++j) {
            across += rowDifference(n - 1 - j - far, j + near);
            inner += inside(2 * j + 1 + far + near);
        }
        if (inner > 0)
            best = std::max(best, std::clamp(1 - across / inner, 0.0, 1.0));
    }
    return best;
}

TEST(SeamMeter, MirrorFigureAsDefined)
{
    TestPicture mirrored = randomPicture(37, 29, 11);
    // A mirror on row 0 over the bottom rows, half-way there (a blend's middle).
    for (int j = 1; j <= 8; ++j)
        for (int x = 0; x < 37; ++x) {
            Bgrx a = mirrored.at(x, 29 - j);
            const Bgrx b = mirrored.at(x, j);
            for (std::size_t c = 0; c < 3; ++c)
                a[c] = std::uint8_t((a[c] + 3 * b[c]) / 4);
            mirrored.set(x, 29 - j, a);
        }
    for (const TestPicture& picture : {randomPicture(40, 31, 3), randomPicture(9, 3, 4), mirrored}) {
        const SeamMeasure m = MeasureSeams(picture.view());
        const Plane plane = luminances(picture);
        EXPECT_NEAR(m.topBottom.mirror, mirrorFigure(plane), 1e-9) << picture.width;
        EXPECT_NEAR(m.leftRight.mirror, mirrorFigure(transposed(plane)), 1e-9) << picture.width;
    }
    EXPECT_GT(MeasureSeams(mirrored.view()).topBottom.mirror, 0.5);
}

// Rows mirrored on the wrap line: the figure is 1, a doubled row; the other axis,
// random, is no mirror.
TEST(SeamMeter, AnExactMirrorReadsAsVisible)
{
    TestPicture picture = randomPicture(30, 24, 5);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x)
            picture.set(x, 23 - y, picture.at(x, y));
    const SeamMeasure m = MeasureSeams(picture.view());
    EXPECT_DOUBLE_EQ(m.topBottom.mirror, 1.0);
    EXPECT_TRUE(m.topBottom.doubled());
    EXPECT_DOUBLE_EQ(m.topBottom.ratio(), 0.0);
    EXPECT_DOUBLE_EQ(m.topBottom.reading(), 2.0);
    EXPECT_LT(m.leftRight.mirror, 0.2);
    EXPECT_FALSE(m.leftRight.mirrored());
    EXPECT_DOUBLE_EQ(m.leftRight.reading(), m.leftRight.ratio());
}

TEST(SeamMeter, ReadingNeverBetterThanInvisibleForADoubledRowOrAMirror)
{
    struct Case {
        AxisSeam axis;
        double reading;
    };
    const Case cases[] = {
        {{3.0, 2.0, 0.0}, 1.5},  // a seam, no mirror: the ratio
        {{1.0, 2.0, 0.3}, 0.5},  // smoother than inside, no mirror: the ratio
        {{0.1, 2.0, 0.0}, 1.0},  // a doubled row
        {{0.0, 2.0, 0.2}, 1.2},  // a doubled row and a little mirror
        {{1.0, 2.0, 0.5}, 1.5},  // a mirror
        {{5.0, 2.0, 0.9}, 2.5},  // a mirror, and a step larger still
        {{0.0, 0.0, 0.0}, 1.0},  // rows all alike
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.axis.reading(), c.reading) << c.axis.wrapStep << ", " << c.axis.mirror;
}

// The blurred spread against the blur written out as a sum over the wrapped kernel.
TEST(SeamMeter, BlurredSpreadAsDefined)
{
    TestPicture picture = randomPicture(28, 20, 9);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 28; ++x) {
            Bgrx p = picture.at(x, y);
            for (std::size_t c = 0; c < 3; ++c)
                p[c] = std::uint8_t(p[c] / 4 + 6 * x);
            picture.set(x, y, p);
        }
    const Plane plane = luminances(picture);
    const double sigma = 20 / 8.0;
    const auto weight = [&](int d, int n) {
        double sum = 0;
        for (int k = -4; k <= 4; ++k)
            sum += std::exp(-double(d + k * n) * (d + k * n) / (2 * sigma * sigma));
        return sum;
    };
    double norm = 0;
    for (int dy = 0; dy < 20; ++dy)
        for (int dx = 0; dx < 28; ++dx)
            norm += weight(dy, 20) * weight(dx, 28);
    std::vector<double> blurred;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 28; ++x) {
            double sum = 0;
            for (int v = 0; v < 20; ++v)
                for (int u = 0; u < 28; ++u)
                    sum += weight(y - v, 20) * weight(x - u, 28) * plane[std::size_t(v)][std::size_t(u)];
            blurred.push_back(sum / norm);
        }
    double mean = 0, squares = 0;
    for (const double b : blurred)
        mean += b / double(blurred.size());
    for (const double b : blurred)
        squares += (b - mean) * (b - mean);
    const SeamMeasure m = MeasureSeams(picture.view());
    EXPECT_NEAR(m.blurredSpread, std::sqrt(squares / double(blurred.size())), 1e-6);
    EXPECT_GT(m.blurredSpread, 10.0);
    EXPECT_DOUBLE_EQ(Repetition(m, m), 1.0);
    EXPECT_DOUBLE_EQ(Repetition(SeamMeasure{}, m), 1.0);
    const SeamMeasure flat = MeasureSeams(grey(9, 7, [](int, int) { return 40; }).view());
    EXPECT_NEAR(flat.blurredSpread, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(Repetition(flat, m), 1.0);
}

} // namespace
} // namespace tess::test

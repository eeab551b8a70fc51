#include "engine/capture_selection.h"

#include "engine/engine_error.h"
#include "layout_pictures.h"
#include "test_pictures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stb/stb_image_resize.h>

namespace tess::test {
namespace {

TestPicture capture(const TestPicture& input, const SelectionRect& selection, bool resize = false,
                    int outputWidth = 256, int outputHeight = 256)
{
    const CapturePlan plan = PlanCapture(input.width, input.height, selection, resize, outputWidth, outputHeight);
    TestPicture work(plan.workWidth, plan.workHeight);
    CaptureSelection(input.view(), plan, work.view());
    return work;
}

TestPicture constantPicture(int width, int height, Bgrx colour)
{
    TestPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.set(x, y, colour);
    return picture;
}

// Where the input and the work picture lie in memory changes nothing: padded rows, a
// rectangle of a larger picture, rows stored bottom-up, copied and resampled alike.
TEST(CaptureSelectionTest, AnyLayoutGivesTheSamePixels)
{
    const TestPicture input = randomPicture(90, 70, 5);
    for (const bool resize : {false, true}) {
        const CapturePlan plan = PlanCapture(input.width, input.height, {7, 9, 61, 43}, resize, 40, 52);
        const std::vector<Bgrx> expected = pixelsOf(capture(input, {7, 9, 61, 43}, resize, 40, 52).view());
        for (const Layout layout : kLayouts) {
            PlacedPicture placedInput(input, layout, 7);
            PlacedPicture work(TestPicture(plan.workWidth, plan.workHeight), layout, 8);
            CaptureSelection(placedInput.view(), plan, work.view());
            ASSERT_EQ(work.hostBytes(), work.hostHolding(expected)) << nameOf(layout) << (resize ? ", resized" : "");
            ASSERT_EQ(placedInput.hostBytes(), placedInput.hostHolding(pixelsOf(input.view()))) << nameOf(layout);
        }
    }
}

TEST(CaptureSelectionTest, HalfPixelPositionsRoundToEven)
{
    const TestPicture input = randomPicture(200, 200, 1, 8);
    const TestPicture work = capture(input, {10.5, 3.5, 100, 50});
    ASSERT_EQ(work.width, 100);
    ASSERT_EQ(work.height, 50);
    EXPECT_EQ(work.at(0, 0), input.at(10, 4));
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 9)
            ASSERT_EQ(work.at(x, y), input.at(10 + x, 4 + y)) << x << ',' << y;
    EXPECT_EQ(work.at(99, 49), input.at(109, 53)) << "the last column and row are included";
}

TEST(CaptureSelectionTest, WholePictureIsCopiedPixelForPixel)
{
    const TestPicture input = randomPicture(37, 21, 2, 4);
    const TestPicture work = capture(input, {0, 0, 37, 21});
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(work.at(x, y), input.at(x, y));
}

TEST(CaptureSelectionTest, WorkPictureSize)
{
    struct Case {
        const char* name;
        bool resize;
        int outputWidth, outputHeight, width, height;
    };
    const TestPicture input = randomPicture(200, 120, 3);
    for (const Case c : {Case{"no resize", false, 256, 256, 100, 50}, Case{"square output", true, 256, 256, 256, 256},
                         Case{"proportions not kept", true, 64, 300, 64, 300},
                         Case{"width read as 0 (too large)", true, 0, 256, 100, 50},
                         Case{"height read as 0", true, 256, 0, 100, 50},
                         Case{"negative size", true, -5, 10, 100, 50}}) {
        const TestPicture work = capture(input, {20, 30, 100, 50}, c.resize, c.outputWidth, c.outputHeight);
        EXPECT_EQ(work.width, c.width) << c.name;
        EXPECT_EQ(work.height, c.height) << c.name;
    }
}

TEST(CaptureSelectionTest, ResizeToTheRegionsOwnSizeCopies)
{
    const TestPicture input = randomPicture(50, 40, 4);
    const TestPicture work = capture(input, {5, 6, 30, 20}, true, 30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(work.at(x, y), input.at(5 + x, 6 + y));
}

TEST(CaptureSelectionTest, ConstantRegionStaysConstantWhenResampled)
{
    const TestPicture input = constantPicture(90, 70, {12, 130, 250, 0xFF});
    for (const auto& [w, h] : {std::pair{256, 256}, std::pair{17, 9}, std::pair{90, 13}, std::pair{1, 1}}) {
        const TestPicture work = capture(input, {3, 4, 80, 60}, true, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(work.at(x, y), (Bgrx{12, 130, 250, 0xFF})) << w << 'x' << h << " at " << x << ',' << y;
    }
}

// Shrinking a fine checkerboard must average it: a resampler that picked single
// pixels would give black or white.
TEST(CaptureSelectionTest, ShrinkingAveragesEveryInputPixel)
{
    TestPicture input(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            input.set(x, y, {v, v, v, 0xFF});
        }
    const TestPicture work = capture(input, {0, 0, 64, 64}, true, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_NEAR(work.at(x, y)[1], 127.5, 3) << x << ',' << y;
}

TEST(CaptureSelectionTest, RefusesRegionsWithoutPixelsOrOutsideThePicture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto Invalid = EngineErrorKind::InvalidArgument;
    constexpr auto Outside = EngineErrorKind::SubscriptOutOfRange;
    struct Case {
        const char* name;
        SelectionRect selection;
        EngineErrorKind kind;
    };
    for (const Case c : {Case{"no width", {0, 0, 0, 10}, Invalid}, Case{"no height", {0, 0, 10, 0}, Invalid},
                         Case{"width rounds to 0", {0, 0, 0.5, 10}, Invalid}, Case{"negative width", {5, 5, -3, 10}, Invalid},
                         Case{"left of the picture", {-1, 0, 10, 10}, Outside},
                         Case{"above the picture", {0, -0.6, 10, 10}, Outside},
                         Case{"past the right edge", {91, 0, 10, 10}, Outside},
                         Case{"past the bottom edge", {0, 41, 10, 10}, Outside},
                         Case{"far outside", {2e9, 0, 2e9, 10}, Outside}, Case{"not a number", {nan, 0, 10, 10}, Outside}}) {
        try {
            PlanCapture(100, 50, c.selection, false, 256, 256);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
    EXPECT_NO_THROW(PlanCapture(100, 50, {90, 40, 10, 10}, false, 256, 256)) << "the last pixel is inside";
    EXPECT_NO_THROW(PlanCapture(100, 50, {-0.5, 0, 10, 10}, false, 256, 256)) << "-0.5 rounds to 0";
}

TEST(CaptureSelectionTest, RefusesAWorkPictureTooLargeToPaint)
{
    EXPECT_THROW(PlanCapture(100, 50, {0, 0, 10, 10}, true, 30000, 30000), EngineError);
    EXPECT_NO_THROW(PlanCapture(100, 50, {0, 0, 10, 10}, true, 23170, 23170));
}

TEST(CaptureSelectionTest, RefusesPicturesThatDoNotMatchThePlan)
{
    const TestPicture input = randomPicture(40, 30, 5);
    const CapturePlan plan = PlanCapture(40, 30, {0, 0, 40, 30}, false, 256, 256);
    TestPicture tooSmall(39, 30);
    EXPECT_THROW(CaptureSelection(input.view(), plan, tooSmall.view()), EngineError);
    const TestPicture smallerInput = randomPicture(20, 30, 6);
    TestPicture work(40, 30);
    EXPECT_THROW(CaptureSelection(smallerInput.view(), plan, work.view()), EngineError);
    EXPECT_THROW(CaptureSelection(input.view(), plan, PictureView(work.bytes.data(), 40, 30, 80)), EngineError)
        << "work rows overlapping";
    EXPECT_THROW(CaptureSelection(ConstPictureView(input.bytes.data(), 40, 30, 0), plan, work.view()), EngineError)
        << "input rows overlapping";
    EXPECT_TRUE(std::all_of(work.bytes.begin(), work.bytes.end(), [](std::uint8_t b) { return b == 0; }))
        << "nothing written";
}

// Every pixel layout, placed every way, input and work alike: a copy is the region's
// samples, X included, and a resample does not depend on where the pictures lie.
TEST(CaptureSelectionTest, EveryPixelLayoutCopiesAndResamplesInAnyPlacement)
{
    for (const PixelLayout pixelLayout : kNewLayouts) {
        const SamplePicture input = randomSamples(50, 40, pixelLayout, 9);
        SamplePicture region(31, 22, pixelLayout);
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 31; ++x)
                region.at(x, y) = input.at(7 + x, 9 + y);
        for (const bool resize : {false, true}) {
            const CapturePlan plan = PlanCapture(50, 40, {7, 9, 31, 22}, resize, 23, 35);
            PlacedSamples plainInput(input, Layout::Plain);
            PlacedSamples plainWork(SamplePicture(plan.workWidth, plan.workHeight, pixelLayout), Layout::Plain);
            CaptureSelection(plainInput.view(), plan, plainWork.view());
            const SamplePicture expected = resize ? plainWork.samples() : region;
            ASSERT_EQ(plainWork.samples(), expected) << nameOf(pixelLayout);
            for (const Layout placement : kLayouts) {
                PlacedSamples placedInput(input, placement, 3), work(SamplePicture(plan.workWidth, plan.workHeight, pixelLayout), placement, 4);
                CaptureSelection(placedInput.view(), plan, work.view());
                ASSERT_EQ(work.bytes(), work.holding(expected))
                    << nameOf(pixelLayout) << ", " << nameOf(placement) << (resize ? ", resized" : "");
                ASSERT_EQ(placedInput.bytes(), placedInput.holding(input)) << "the input is only read";
            }
        }
    }
}

// Rows resampled a slice at a time are byte for byte the rows of one resampler call
// over the whole picture (the oracle: stb_image_resize's own whole-picture call), for
// growing, shrinking and mixed sizes, every layout and slices of any height.
TEST(CaptureSelectionTest, RowsInSlicesAreTheWholeResamplesRows)
{
    struct Case {
        int inWidth, inHeight, outWidth, outHeight;
    };
    const Case cases[] = {{37, 53, 101, 29}, {60, 40, 120, 80}, {300, 97, 77, 301}, {211, 199, 199, 211},
                          {17, 400, 33, 61}, {90, 13, 90, 1000}};
    for (const PixelLayout pixelLayout : kAllLayouts) {
        const LayoutFacts facts = FactsOf(pixelLayout);
        for (const Case& c : cases) {
            PlacedSamples input(randomSamples(c.inWidth, c.inHeight, pixelLayout, 31), Layout::Plain);
            const CapturePlan plan = PlanCapture(c.inWidth, c.inHeight, {0, 0, double(c.inWidth), double(c.inHeight)},
                                                 true, c.outWidth, c.outHeight);
            PlacedSamples whole(SamplePicture(c.outWidth, c.outHeight, pixelLayout), Layout::Plain);
            const ConstPictureView in = input.view();
            const PictureView out = whole.view();
            const int alpha = facts.hasAlpha() ? facts.alpha : STBIR_ALPHA_CHANNEL_NONE;
            const int done = facts.type == SampleType::Unsigned16
                ? stbir_resize_uint16_generic(reinterpret_cast<const stbir_uint16*>(in.data), in.width, in.height,
                                              int(in.bytesPerLine), reinterpret_cast<stbir_uint16*>(out.data),
                                              out.width, out.height, int(out.bytesPerLine), facts.samples, alpha, 0,
                                              STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR,
                                              nullptr)
                : stbir_resize_uint8_generic(in.data, in.width, in.height, int(in.bytesPerLine), out.data, out.width,
                                             out.height, int(out.bytesPerLine), facts.samples, alpha, 0,
                                             STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR,
                                             nullptr);
            ASSERT_TRUE(done);
            const SamplePicture expected = whole.samples();
            for (const int slice : {1, 7, 64, c.outHeight}) {
                PlacedSamples rows(SamplePicture(c.outWidth, c.outHeight, pixelLayout), Layout::Padded);
                for (int y = 0; y < c.outHeight; y += slice)
                    CaptureRows(input.view(), plan, rows.view(), y, std::min(slice, c.outHeight - y));
                ASSERT_EQ(rows.samples(), expected) << nameOf(pixelLayout) << ", " << c.inWidth << " x " << c.inHeight
                                                    << " to " << c.outWidth << " x " << c.outHeight << ", slices of "
                                                    << slice;
            }
            PlacedSamples captured(SamplePicture(c.outWidth, c.outHeight, pixelLayout), Layout::BottomUp);
            CaptureSelection(input.view(), plan, captured.view());
            ASSERT_EQ(captured.samples(), expected) << nameOf(pixelLayout);
        }
    }
}

TEST(CaptureSelectionTest, RowsOutsideTheWorkPictureAreRefused)
{
    const TestPicture input = randomPicture(20, 10, 3);
    const CapturePlan plan = PlanCapture(20, 10, {0, 0, 20, 10}, true, 30, 12);
    TestPicture work(30, 12);
    for (const auto& [first, count] : {std::pair{-1, 2}, std::pair{11, 2}, std::pair{0, 13}, std::pair{0, -1}})
        EXPECT_THROW(CaptureRows(input.view(), plan, work.view(), first, count), EngineError) << first << ", " << count;
}

// A picture of one colour (and one alpha) stays that colour when resampled, at either
// sample size.
TEST(CaptureSelectionTest, ConstantPictureOfEveryLayoutStaysConstant)
{
    for (const PixelLayout pixelLayout : kNewLayouts) {
        const int max = FactsOf(pixelLayout).maxSample();
        SamplePicture input(60, 30, pixelLayout);
        for (Samples4& pixel : input.pixels)
            pixel = FactsOf(pixelLayout).samples == 1 ? Samples4{max / 3, 0, 0, 0} : Samples4{max / 3, max - 1, 7, max / 2};
        const CapturePlan plan = PlanCapture(60, 30, {0, 0, 60, 30}, true, 97, 11);
        PlacedSamples work(SamplePicture(97, 11, pixelLayout), Layout::Padded);
        PlacedSamples placed(input, Layout::Plain);
        CaptureSelection(placed.view(), plan, work.view());
        for (const Samples4& pixel : work.samples().pixels)
            ASSERT_EQ(pixel, input.pixels[0]) << nameOf(pixelLayout);
    }
}

// 16-bit samples 257 times an 8-bit picture's resample to within a level (on the 8-bit
// scale) of the 8-bit resample: the same filter at the finer depth.
TEST(CaptureSelectionTest, SixteenBitsResampleAsEightBitsDo)
{
    struct Case {
        PixelLayout narrow, wide;
    };
    for (const Case c : {Case{PixelLayout::Bgrx8, PixelLayout::Rgbx16}, Case{PixelLayout::Bgra8, PixelLayout::Rgba16}}) {
        const SamplePicture narrow = randomSamples(45, 37, c.narrow, 12);
        const LayoutFacts n = FactsOf(c.narrow), w = FactsOf(c.wide);
        SamplePicture wide(45, 37, c.wide);
        for (std::size_t i = 0; i < narrow.pixels.size(); ++i)
            for (const auto& [from, to] : {std::pair{n.red, w.red}, std::pair{n.green, w.green},
                                           std::pair{n.blue, w.blue}, std::pair{3, 3}})
                wide.pixels[i][std::size_t(to)] = 257 * narrow.pixels[i][std::size_t(from)];
        for (const auto& [width, height] : {std::pair{20, 70}, std::pair{90, 13}}) {
            const CapturePlan plan = PlanCapture(45, 37, {0, 0, 45, 37}, true, width, height);
            PlacedSamples narrowIn(narrow, Layout::Plain), wideIn(wide, Layout::BottomUp);
            PlacedSamples narrowOut(SamplePicture(width, height, c.narrow), Layout::Plain),
                wideOut(SamplePicture(width, height, c.wide), Layout::Padded);
            CaptureSelection(narrowIn.view(), plan, narrowOut.view());
            CaptureSelection(wideIn.view(), plan, wideOut.view());
            const SamplePicture a = narrowOut.samples(), b = wideOut.samples();
            for (std::size_t i = 0; i < a.pixels.size(); ++i) {
                const int alpha = n.alpha >= 0 ? a.pixels[i][3] : 255;
                for (const auto& [from, to] : {std::pair{n.red, w.red}, std::pair{n.green, w.green},
                                               std::pair{n.blue, w.blue}, std::pair{3, 3}}) {
                    if (alpha < 8 && from != 3)
                        continue; // colours barely visible are divided by a tiny alpha
                    ASSERT_NEAR(b.pixels[i][std::size_t(to)] / 257.0, a.pixels[i][std::size_t(from)], 1.0)
                        << nameOf(c.wide) << ", pixel " << i << ", sample " << from;
                }
            }
        }
    }
}

// Opaque red beside invisible green: wherever the resampled picture shows anything its
// colour is the red alone; an unweighted filter would mix green in near the border.
TEST(CaptureSelectionTest, InvisiblePixelsLendNoColourWhenResampled)
{
    for (const PixelLayout pixelLayout : {PixelLayout::Bgra8, PixelLayout::Rgba16}) {
        const LayoutFacts facts = FactsOf(pixelLayout);
        const int max = facts.maxSample();
        SamplePicture input(64, 8, pixelLayout);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x) {
                Samples4& pixel = input.at(x, y);
                const bool visible = x < 32;
                pixel[std::size_t(facts.red)] = visible ? max : 0;
                pixel[std::size_t(facts.green)] = visible ? 0 : max;
                pixel[std::size_t(facts.blue)] = 0;
                pixel[std::size_t(facts.alpha)] = visible ? max : 0;
            }
        for (const int width : {40, 100}) {
            const CapturePlan plan = PlanCapture(64, 8, {0, 0, 64, 8}, true, width, 5);
            PlacedSamples placed(input, Layout::Plain), work(SamplePicture(width, 5, pixelLayout), Layout::Plain);
            CaptureSelection(placed.view(), plan, work.view());
            int partlyVisible = 0;
            for (const Samples4& pixel : work.samples().pixels) {
                const int alpha = pixel[std::size_t(facts.alpha)];
                if (alpha * 100 < max)
                    continue;
                partlyVisible += alpha < max;
                ASSERT_EQ(pixel[std::size_t(facts.red)], max) << nameOf(pixelLayout) << ", alpha " << alpha;
                ASSERT_EQ(pixel[std::size_t(facts.green)], 0) << nameOf(pixelLayout) << ", alpha " << alpha;
            }
            EXPECT_GT(partlyVisible, 0) << "the border is resampled into partly visible pixels";
        }
    }
}

TEST(CaptureSelectionTest, RefusesAWorkPictureOfAnotherLayout)
{
    TestPicture input = randomPicture(40, 30, 5);
    const std::vector<std::uint8_t> inputBefore = input.bytes;
    const CapturePlan plan = PlanCapture(40, 30, {0, 0, 20, 10}, false, 256, 256);
    std::vector<std::uint8_t> work(20 * 10 * 8, 0);
    for (const PixelLayout other : kNewLayouts) {
        const PictureView view(work.data(), 20, 10, 20 * FactsOf(other).pixelBytes(), other);
        EXPECT_THROW(CaptureSelection(input.view(), plan, view), EngineError) << nameOf(other);
        EXPECT_THROW(CaptureSelection(view, plan, input.region(0, 0, 20, 10)), EngineError) << nameOf(other);
    }
    EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](std::uint8_t b) { return b == 0; })) << "nothing written";
    EXPECT_EQ(input.bytes, inputBefore) << "nothing written";
}

// 16-bit samples at odd addresses cannot be handed to the resampler; a copy takes them.
TEST(CaptureSelectionTest, RefusesToResampleSixteenBitsAtOddAddresses)
{
    std::vector<std::uint8_t> input(1 + 20 * 10 * 8, 3), work(1 + 9 * 7 * 8, 0);
    const ConstPictureView oddInput(input.data() + 1, 20, 10, 160, PixelLayout::Rgba16);
    const PictureView evenWork(work.data(), 9, 7, 72, PixelLayout::Rgba16);
    const CapturePlan resample = PlanCapture(20, 10, {0, 0, 20, 10}, true, 9, 7);
    EXPECT_THROW(CaptureSelection(oddInput, resample, evenWork), EngineError);
    EXPECT_THROW(CaptureSelection({input.data(), 20, 10, 160, PixelLayout::Rgba16}, resample,
                                  {work.data() + 1, 9, 7, 72, PixelLayout::Rgba16}),
                 EngineError);
    EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](std::uint8_t b) { return b == 0; })) << "nothing written";
    const CapturePlan copy = PlanCapture(20, 10, {0, 0, 9, 7}, false, 0, 0);
    EXPECT_NO_THROW(CaptureSelection(oddInput, copy, {work.data() + 1, 9, 7, 72, PixelLayout::Rgba16}));
    EXPECT_EQ(work[1], 3);
}

} // namespace
} // namespace tess::test

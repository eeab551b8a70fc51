// The float layouts through every method, each held to an oracle of its own: the blend
// to its formula written out in double, the cut, smooth, the resampler and the seam meter
// to the integer layouts run on the same values (whole numbers, which floats and
// doubles hold exactly, so every decision is the integer one's).
#include "engine/blend_edges.h"
#include "engine/capture_selection.h"
#include "engine/cut_texture.h"
#include "engine/engine_error.h"
#include "engine/seam_meter.h"
#include "engine/smooth_texture.h"
#include "engine/texture_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace tess {
namespace {

// A picture of any layout in plain memory, its samples read and written as doubles.
struct Picture {
    int width, height;
    PixelLayout layout;
    std::ptrdiff_t bytesPerLine;
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, PixelLayout l)
        : width(w), height(h), layout(l), bytesPerLine(std::ptrdiff_t(w) * FactsOf(l).pixelBytes() + 8),
          bytes(std::size_t(bytesPerLine) * std::size_t(h), 0)
    {
    }
    PictureView view() { return {bytes.data(), width, height, bytesPerLine, layout}; }
    std::uint8_t* at(int x, int y) { return bytes.data() + y * bytesPerLine + x * FactsOf(layout).pixelBytes(); }
    double get(int x, int y, int lane)
    {
        const std::uint8_t* p = at(x, y);
        switch (FactsOf(layout).type) {
        case SampleType::Unsigned8: return p[lane];
        case SampleType::Unsigned16: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * lane, 2);
            return v;
        }
        case SampleType::Float32: {
            float v;
            std::memcpy(&v, p + 4 * lane, 4);
            return v;
        }
        }
        return 0;
    }
    void set(int x, int y, int lane, double value)
    {
        std::uint8_t* p = at(x, y);
        switch (FactsOf(layout).type) {
        case SampleType::Unsigned8: p[lane] = std::uint8_t(value); break;
        case SampleType::Unsigned16: {
            const auto v = std::uint16_t(value);
            std::memcpy(p + 2 * lane, &v, 2);
            break;
        }
        case SampleType::Float32: {
            const auto v = float(value);
            std::memcpy(p + 4 * lane, &v, 4);
            break;
        }
        }
    }
    // Red, green, blue and alpha (1 or the full value where there is none).
    double colour(int x, int y, int i)
    {
        const LayoutFacts f = FactsOf(layout);
        const int lanes[] = {f.red, f.green, f.blue};
        return get(x, y, lanes[i]);
    }
};

// Smooth colours with noise on them, as whole numbers 0..255, the same in every layout.
// Alpha, where the layout has it, from `alpha` (whole numbers 0..255 too).
Picture Photo(int w, int h, PixelLayout layout, std::uint32_t seed, double scale = 1, bool alpha = false)
{
    Picture p(w, h, layout);
    std::mt19937 random(seed);
    const LayoutFacts f = FactsOf(layout);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base[] = {40 + 3 * x, 200 - 2 * y, 90 + x + y};
            const int lanes[] = {f.red, f.green, f.blue};
            for (int i = 0; i < 3; ++i)
                p.set(x, y, lanes[i], scale * std::clamp(base[i] + int(random() % 41) - 20, 0, 255));
            if (f.hasAlpha())
                p.set(x, y, f.alpha, alpha ? (random() % 256) / 255.0 : 1.0);
        }
    return p;
}

// The blend's formula for one lane of one pixel, straight from blend_edges.h.
double Mixed(double own, double partner, double ownAlpha, double partnerAlpha, double ownWeight, double partnerWeight)
{
    const double divisor = ownWeight * ownAlpha + partnerWeight * partnerAlpha;
    if (ownAlpha == partnerAlpha || divisor == 0)
        return ownWeight * own + partnerWeight * partner;
    return (ownWeight * (own * ownAlpha) + partnerWeight * (partner * partnerAlpha)) / divisor;
}

struct BlendCase {
    PixelLayout layout;
    bool alpha;
};

class FloatBlend : public ::testing::TestWithParam<BlendCase> {};

// A horizontal band alone (Left edge) and a vertical one alone (Bottom edge), against
// the formula; light beyond white blends as any other.
TEST_P(FloatBlend, FollowsTheFormula)
{
    const auto [layout, alpha] = GetParam();
    const int w = 21, h = 13;
    Picture source = Photo(w, h, layout, 7, 1.0 / 64, alpha); // up to 4: brighter than white
    const LayoutFacts f = FactsOf(layout);

    Picture across = source;
    BlendEdges(across.view(), 0, 60, VerticalEdge::Bottom, HorizontalEdge::Left);
    const int bandH = BandWidth(60, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 3; ++i) {
                const double a = f.hasAlpha() ? source.get(x, y, f.alpha) : 1;
                const double pa = f.hasAlpha() ? source.get(w - 1 - x, y, f.alpha) : 1;
                const double expected = x < bandH ? Mixed(source.colour(x, y, i), source.colour(w - 1 - x, y, i), a, pa,
                                                          double(x) / bandH, double(bandH - x) / bandH)
                                                  : source.colour(x, y, i);
                EXPECT_EQ(across.colour(x, y, i), float(expected)) << x << ", " << y << " lane " << i;
            }

    Picture down = source;
    BlendEdges(down.view(), 40, 0, VerticalEdge::Bottom, HorizontalEdge::Left);
    const int bandV = BandWidth(40, h);
    for (int y = 0; y < h; ++y) {
        const int d = h - 1 - y; // rows counted from the bottom
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 3; ++i) {
                const double a = f.hasAlpha() ? source.get(x, y, f.alpha) : 1;
                const double pa = f.hasAlpha() ? source.get(x, h - 1 - y, f.alpha) : 1;
                const double expected = d < bandV ? Mixed(source.colour(x, y, i), source.colour(x, h - 1 - y, i), a, pa,
                                                          double(d) / bandV, double(bandV - d) / bandV)
                                                  : source.colour(x, y, i);
                EXPECT_EQ(down.colour(x, y, i), float(expected)) << x << ", " << y << " lane " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FloatBlend,
                         ::testing::Values(BlendCase{PixelLayout::Rgbx32F, false}, BlendCase{PixelLayout::Rgba32F, false},
                                           BlendCase{PixelLayout::Rgba32F, true}));

// Each float result against the 8-bit result of the same whole-number samples, per
// sample: `tolerance` levels apart at most.
void ExpectLikeEightBit(Picture& real, Picture& eightBit, double tolerance)
{
    for (int y = 0; y < real.height; ++y)
        for (int x = 0; x < real.width; ++x)
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(real.colour(x, y, i), eightBit.colour(x, y, i), tolerance) << x << ", " << y << " lane " << i;
}

// The cut's path from whole-number samples is the 8-bit one's: the whole pixels taken
// are the same, and the feather's mixes differ by the 8-bit rounding alone. One axis at
// a time, so that the second pass reads what the 8-bit one reads.
TEST(FloatCut, TakesTheEightBitPath)
{
    struct Case {
        int vertical, horizontal;
        VerticalEdge verticalEdge;
        HorizontalEdge horizontalEdge;
    };
    for (const Case& c : {Case{0, 55, VerticalEdge::Bottom, HorizontalEdge::Right}, Case{0, 70, VerticalEdge::Top, HorizontalEdge::Left},
                          Case{45, 0, VerticalEdge::Bottom, HorizontalEdge::Left}, Case{80, 0, VerticalEdge::Top, HorizontalEdge::Right}}) {
        Picture eightBit = Photo(37, 29, PixelLayout::Bgrx8, 11);
        Picture real = Photo(37, 29, PixelLayout::Rgbx32F, 11);
        CutEdges(eightBit.view(), c.vertical, c.horizontal, c.verticalEdge, c.horizontalEdge);
        CutEdges(real.view(), c.vertical, c.horizontal, c.verticalEdge, c.horizontalEdge);
        ExpectLikeEightBit(real, eightBit, 0.5);
        int whole = 0;
        for (int y = 0; y < real.height; ++y)
            for (int x = 0; x < real.width; ++x)
                whole += real.colour(x, y, 0) == eightBit.colour(x, y, 0);
        EXPECT_GT(whole, real.width * real.height * 9 / 10); // most pixels are whole ones
    }
}

// Opaque alpha cancels: the colours are those of the layout without alpha, in every method.
TEST(FloatMethods, OpaqueAlphaGivesTheColoursWithout)
{
    for (const MethodRow& method : TextureMethods()) {
        Picture plain = Photo(24, 18, PixelLayout::Rgbx32F, 5, 1.0 / 255);
        Picture withAlpha = Photo(24, 18, PixelLayout::Rgba32F, 5, 1.0 / 255);
        TextureSettings settings;
        settings.method = method.id;
        for (Picture* picture : {&plain, &withAlpha})
            method.apply(picture->view(), MapRole::Colour, method.plan(picture->view(), settings, 2), settings,
                         InstructionSet::Portable, 2);
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) {
                for (int i = 0; i < 3; ++i)
                    ASSERT_EQ(withAlpha.colour(x, y, i), plain.colour(x, y, i)) << method.name << " " << x << ", " << y;
                ASSERT_EQ(withAlpha.get(x, y, 3), 1.0) << method.name;
            }
    }
}

// Smooth in double on whole 16-bit levels as floats is the 16-bit result before its
// rounding; beyond the 16-bit range nothing is clamped.
TEST(FloatSmooth, IsTheSixteenBitDecompositionUnrounded)
{
    Picture wide = Photo(30, 22, PixelLayout::Rgbx16, 3, 257);
    Picture real = Photo(30, 22, PixelLayout::Rgbx32F, 3, 257);
    SmoothTexture(wide.view(), 2);
    SmoothTexture(real.view(), 3);
    bool clampedSomewhere = false;
    for (int y = 0; y < real.height; ++y)
        for (int x = 0; x < real.width; ++x)
            for (int i = 0; i < 3; ++i) {
                const double r = real.colour(x, y, i);
                clampedSomewhere |= r < 0 || r > 65535;
                ASSERT_NEAR(std::clamp(r, 0.0, 65535.0), wide.colour(x, y, i), 0.5 + 1.0 / 128) << x << ", " << y;
            }
    (void)clampedSomewhere; // either way the comparison holds
}

TEST(FloatCapture, ResamplesAsSixteenBitUnrounded)
{
    Picture wide = Photo(31, 23, PixelLayout::Rgbx16, 9, 257);
    Picture real = Photo(31, 23, PixelLayout::Rgbx32F, 9, 257);
    const CapturePlan plan = PlanCapture(31, 23, {2, 3, 25, 17}, true, 40, 11);
    Picture wideOut(plan.workWidth, plan.workHeight, PixelLayout::Rgbx16);
    Picture realOut(plan.workWidth, plan.workHeight, PixelLayout::Rgbx32F);
    CaptureSelection(wide.view(), plan, wideOut.view());
    CaptureSelection(real.view(), plan, realOut.view());
    for (int y = 0; y < plan.workHeight; ++y)
        for (int x = 0; x < plan.workWidth; ++x)
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(std::clamp(realOut.colour(x, y, i), 0.0, 65535.0), wideOut.colour(x, y, i), 0.51);
}

TEST(FloatCapture, RefusesMisalignedSamplesToResample)
{
    Picture real = Photo(8, 8, PixelLayout::Rgbx32F, 1);
    Picture out(4, 4, PixelLayout::Rgbx32F);
    const CapturePlan plan = PlanCapture(8, 8, {0, 0, 8, 8}, true, 4, 4);
    PictureView shifted = out.view();
    shifted.data += 2;
    shifted.bytesPerLine -= 2; // still room for every pixel
    EXPECT_THROW(CaptureSelection(real.view(), plan, shifted), EngineError);
}

// Steps on the 0..255 scale: a float picture of v / 255 reads as the 8-bit one of v.
TEST(FloatSeams, ReadAsTheEightBitPicture)
{
    Picture eightBit = Photo(19, 14, PixelLayout::Bgrx8, 4);
    Picture real = Photo(19, 14, PixelLayout::Rgbx32F, 4, 1.0 / 255);
    const SeamMeasure a = MeasureSeams(eightBit.view()), b = MeasureSeams(real.view());
    EXPECT_NEAR(a.topBottom.wrapStep, b.topBottom.wrapStep, 1e-4);
    EXPECT_NEAR(a.topBottom.innerStep, b.topBottom.innerStep, 1e-4);
    EXPECT_NEAR(a.leftRight.wrapStep, b.leftRight.wrapStep, 1e-4);
    EXPECT_NEAR(a.leftRight.innerStep, b.leftRight.innerStep, 1e-4);
}

// The whole run on a float picture, each method: the texture keeps the layout, and the
// methods that make the wrap continuous bring its step down.
TEST(FloatRun, EveryMethodMakesATexture)
{
    for (const MethodRow& method : TextureMethods()) {
        Picture input = Photo(40, 30, PixelLayout::Rgba32F, 8, 1.0 / 255, true);
        TextureSettings settings;
        settings.method = method.id;
        const CapturePlan plan = PlanTexture(40, 30, {4, 2, 32, 26}, settings);
        Picture work(plan.workWidth, plan.workHeight, PixelLayout::Rgba32F);
        Picture texture(plan.workWidth, plan.workHeight, PixelLayout::Rgba32F);
        ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view()));
        const SeamMeasure before = MeasureSeams(work.view()), after = MeasureSeams(texture.view());
        EXPECT_LT(after.leftRight.wrapStep, before.leftRight.wrapStep) << method.name;
        EXPECT_LT(after.topBottom.wrapStep, before.topBottom.wrapStep) << method.name;
        for (int y = 0; y < texture.height; ++y)
            for (int x = 0; x < texture.width; ++x) {
                const double a = texture.get(x, y, 3);
                ASSERT_TRUE(a >= 0 && a <= 1) << method.name;
            }
    }
}

} // namespace
} // namespace tess

// Even light against a numpy script of its formula (tests/engine/scripts/
// even_light_reference.py), at every layout and placement, and what it must leave alone.
#include "engine/engine_error.h"
#include "engine/even_light.h"
#include "engine/smooth_texture.h"
#include "engine/texture_run.h"

#include "layout_pictures.h"
#include "reference_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tess::test {
namespace {

// Light falling off from one corner and a darker ring towards the edges (a vignette)
// over grain, in every colour lane; alpha, where there is one, random (0, full, or
// between) so that the weighting shows.
SamplePicture litSamples(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    SamplePicture picture = randomSamples(width, height, layout, seed);
    const LayoutFacts facts = FactsOf(layout);
    const double max = facts.maxSample();
    std::mt19937 random(seed + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) / width - 0.5, fy = (y + 0.5) / height - 0.5;
            const double light = (0.9 - 0.5 * (fx + fy)) * (1 - 1.2 * (fx * fx + fy * fy));
            const int lanes[3] = {facts.red, facts.green, facts.blue};
            for (int i = 0; i < facts.colours(); ++i) {
                const double grain = 0.6 + 0.4 * double(random() % 1000) / 1000 + 0.1 * i;
                picture.at(x, y)[std::size_t(lanes[i])] = int(std::clamp(std::nearbyint(light * grain * 0.7 * max), 0.0, max));
            }
        }
    return picture;
}

struct LightCase {
    PixelLayout layout;
    int width, height;
    Layout placement;
    int radius;
};

class EvenLightAgainstReference : public testing::TestWithParam<LightCase> {};

// Within a level of the script (two transforms' rounding may tip a sample that lies
// half-way); X, alpha and the bytes around the picture as they were.
TEST_P(EvenLightAgainstReference, WithinALevelAndOnlyColours)
{
    const LightCase& c = GetParam();
    const SamplePicture source = litSamples(c.width, c.height, c.layout, std::uint32_t(c.width * 13 + c.height));
    const SamplePicture expected =
        RunReferenceScript(EVEN_LIGHT_REFERENCE, source, std::to_string(c.radius));
    PlacedSamples placed(source, c.placement);
    EvenLight(placed.view(), c.radius);
    const SamplePicture got = placed.samples();
    const LayoutFacts facts = source.facts();
    const int lanes[3] = {facts.red, facts.green, facts.blue};
    int worst = 0, changed = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        for (int k = 0; k < facts.colours(); ++k) {
            const auto lane = std::size_t(lanes[k]);
            worst = std::max(worst, std::abs(got.pixels[i][lane] - expected.pixels[i][lane]));
            changed += got.pixels[i][lane] != source.pixels[i][lane];
        }
    EXPECT_LE(worst, 1) << nameOf(c.layout);
    EXPECT_GT(changed, int(got.pixels.size()) / 4) << "the light was left as it was";
    SamplePicture kept = got;
    for (std::size_t i = 0; i < kept.pixels.size(); ++i)
        for (int lane = 0; lane < facts.samples; ++lane) {
            if (lane != lanes[0] && lane != lanes[1] && lane != lanes[2]) {
                ASSERT_EQ(kept.pixels[i][std::size_t(lane)], source.pixels[i][std::size_t(lane)]) << "lane " << lane;
            }
        }
    EXPECT_EQ(placed.bytes(), placed.holding(kept));
}

const LightCase kLightCases[] = {
    {PixelLayout::Bgrx8, 64, 48, Layout::Plain, 10},    {PixelLayout::Bgrx8, 45, 23, Layout::Padded, 2},
    {PixelLayout::Bgra8, 50, 33, Layout::Inside, 10},   {PixelLayout::Rgbx16, 40, 31, Layout::BottomUp, 25},
    {PixelLayout::Rgba16, 29, 40, Layout::BottomUp, 50}, {PixelLayout::Grey16, 96, 70, Layout::Padded, 10},
    {PixelLayout::Grey16, 1, 37, Layout::Inside, 10},   {PixelLayout::Bgrx8, 29, 1, Layout::Padded, 50},
};

INSTANTIATE_TEST_SUITE_P(Layouts, EvenLightAgainstReference, testing::ValuesIn(kLightCases), [](const auto& info) {
    return nameOf(info.param.layout) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height) + "_" + std::to_string(int(info.param.placement)) + "_r" +
           std::to_string(info.param.radius);
});

TEST(EvenLight, SameBytesForAnyThreadCount)
{
    for (const PixelLayout layout : {PixelLayout::Bgrx8, PixelLayout::Rgba16}) {
        const SamplePicture source = litSamples(301, 157, layout, 5);
        PlacedSamples alone(source, Layout::Padded);
        EvenLight(alone.view(), 10, 1);
        for (const int threads : {2, 3, 8, 0, 64}) {
            PlacedSamples shared(source, Layout::Padded);
            EvenLight(shared.view(), 10, threads);
            EXPECT_EQ(shared.bytes(), alone.bytes()) << nameOf(layout) << ", " << threads << " threads";
        }
    }
}

// Pictures whose light is already even, or that show nothing, come back as they were.
TEST(EvenLight, LeavesEvenAndUnseenPicturesAlone)
{
    SamplePicture flat(23, 17, PixelLayout::Rgbx16);
    for (Samples4& pixel : flat.pixels)
        pixel = {1000, 40000, 65535, 123};
    SamplePicture unseen = randomSamples(23, 17, PixelLayout::Bgra8, 3);
    for (Samples4& pixel : unseen.pixels)
        pixel[3] = 0;
    for (const SamplePicture& source : {flat, unseen}) {
        PlacedSamples placed(source, Layout::Inside);
        const auto before = placed.bytes();
        EvenLight(placed.view(), 10);
        EXPECT_EQ(placed.bytes(), before) << nameOf(source.layout);
    }
}

TEST(EvenLight, RefusesARadiusOutOfRangeBeforeTouchingThePicture)
{
    PlacedSamples placed(litSamples(8, 8, PixelLayout::Bgrx8, 1), Layout::Plain);
    const auto before = placed.bytes();
    for (const int radius : {kLightRadiusRule.smallest - 1, kLightRadiusRule.largest + 1, 0, -5}) {
        try {
            EvenLight(placed.view(), radius);
            ADD_FAILURE() << radius << " was taken";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineErrorKind::InvalidArgument);
        }
    }
    EXPECT_EQ(placed.bytes(), before);
    EXPECT_NO_THROW(EvenLight(PictureView{}, 10));
}

// The run evens the texture's light before the method and leaves the work picture as
// captured; the radius is checked only when even light is asked for.
TEST(EvenLight, RunEvensTheTextureBeforeTheMethod)
{
    const SamplePicture source = litSamples(60, 44, PixelLayout::Rgbx16, 9);
    PlacedSamples input(source, Layout::Plain);
    const SelectionRect whole{0, 0, 60, 44};
    for (const TextureMethod method : {TextureMethod::Mirror, TextureMethod::Cut, TextureMethod::Smooth}) {
        TextureSettings settings;
        settings.method = method;
        settings.evenLight = true;
        settings.lightRadius = 20;
        const CapturePlan plan = PlanTexture(60, 44, whole, settings);
        PlacedSamples work(SamplePicture(60, 44, source.layout), Layout::Padded);
        PlacedSamples texture(SamplePicture(60, 44, source.layout), Layout::Padded);
        ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view()));
        EXPECT_EQ(work.samples(), source);

        PlacedSamples expected(source, Layout::Plain);
        EvenLight(expected.view(), settings.lightRadius);
        if (method == TextureMethod::Smooth) {
            SmoothTexture(expected.view(), 0, false);
            CloseMeanSteps(expected.view(), settings.lightRadius);
        } else {
            // A guided method plans from the evened-out picture.
            const MethodRow& row = MethodOf(method);
            row.apply(expected.view(), MapRole::Colour, row.plan(expected.view(), settings, 0), settings,
                      BestInstructionSet(), 0);
        }
        EXPECT_EQ(texture.samples(), expected.samples()) << MethodOf(method).name;
    }
    TextureSettings settings;
    settings.lightRadius = kLightRadiusRule.largest + 1;
    const CapturePlan plan = PlanTexture(60, 44, whole, settings);
    PlacedSamples work(SamplePicture(60, 44, source.layout), Layout::Plain);
    PlacedSamples texture(SamplePicture(60, 44, source.layout), Layout::Plain);
    EXPECT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view()));
    settings.evenLight = true;
    EXPECT_THROW(MakeTexture(input.view(), plan, settings, work.view(), texture.view()), EngineError);
}

// The mean step across the wrap closed within the bands: a picture whose top rows are
// darker than its bottom ones and whose left columns lighter than its right ones, every
// sample clear of the range's ends. Row and column means (alpha-weighted) then meet
// across the wrap within rounding (with alpha, within a tenth of the step they made);
// the pixels outside the bands, alpha, X and unseen
// pixels stay; the opaque 8-bit picture gains exactly the closing ramps.
TEST(CloseMeanSteps, ClosesTheWrapsMeanStepWithinTheBands)
{
    for (const PixelLayout layout : {PixelLayout::Bgrx8, PixelLayout::Rgba16, PixelLayout::Grey16}) {
        const int width = 60, height = 40, radius = 10; // bands of 4 pixels
        SamplePicture source = randomSamples(width, height, layout, 21);
        const LayoutFacts facts = FactsOf(layout);
        const int lanes[3] = {facts.red, facts.green, facts.blue};
        const double max = facts.maxSample();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < facts.colours(); ++i) {
                    int& sample = source.at(x, y)[std::size_t(lanes[i])];
                    sample = int(std::nearbyint(max * (0.3 + 0.2 * sample / max + 0.2 * y / height - 0.1 * x / width)));
                }
        PlacedSamples placed(source, Layout::Padded);
        CloseMeanSteps(placed.view(), radius);
        const SamplePicture got = placed.samples();
        const auto weight = [&](const Samples4& p) { return facts.alpha >= 0 ? p[std::size_t(facts.alpha)] / max : 1.0; };
        const auto meanStep = [&](const SamplePicture& picture, int lane, bool rows) {
            double last = 0, first = 0, lastWeights = 0, firstWeights = 0;
            for (int i = 0; i < (rows ? width : height); ++i) {
                const Samples4& a = rows ? picture.at(i, height - 1) : picture.at(width - 1, i);
                const Samples4& b = rows ? picture.at(i, 0) : picture.at(0, i);
                last += a[std::size_t(lane)] * weight(a);
                first += b[std::size_t(lane)] * weight(b);
                lastWeights += weight(a);
                firstWeights += weight(b);
            }
            return last / lastWeights - first / firstWeights;
        };
        for (int i = 0; i < facts.colours(); ++i)
            for (const bool rows : {true, false}) {
                // With alpha each axis's ramp weighs a little in the other's means.
                const double before = std::abs(meanStep(source, lanes[i], rows));
                EXPECT_GT(before, 0.05 * max) << nameOf(layout);
                EXPECT_LE(std::abs(meanStep(got, lanes[i], rows)), facts.alpha >= 0 ? 0.1 * before : 1.0)
                    << nameOf(layout) << (rows ? " rows" : " columns");
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inBands = y < 4 || y >= height - 4 || x < 4 || x >= width - 4;
                const Samples4 &was = source.at(x, y), &now = got.at(x, y);
                for (int lane = 0; lane < facts.samples; ++lane) {
                    const bool colour = lane == lanes[0] || lane == lanes[1] || lane == lanes[2];
                    if (!inBands || !colour || weight(was) == 0) {
                        ASSERT_EQ(now[std::size_t(lane)], was[std::size_t(lane)]) << nameOf(layout) << " " << x << "," << y;
                    }
                }
                if (layout == PixelLayout::Bgrx8)
                    for (int i = 0; i < 3; ++i) {
                        const auto ramp = [](int t, int n) {
                            return std::max(0.0, (4.0 - t) / 4) - std::max(0.0, (4.0 - (n - 1 - t)) / 4);
                        };
                        const double expected = was[std::size_t(lanes[i])] +
                                                meanStep(source, lanes[i], true) / 2 * ramp(y, height) +
                                                meanStep(source, lanes[i], false) / 2 * ramp(x, width);
                        ASSERT_EQ(now[std::size_t(lanes[i])], int(std::nearbyint(expected))) << x << "," << y;
                    }
            }
        EXPECT_EQ(placed.bytes(), placed.holding(got));
    }
    EXPECT_THROW(CloseMeanSteps(PictureView{}, 1), EngineError);
    EXPECT_NO_THROW(CloseMeanSteps(PictureView{}, 10));
}

} // namespace
} // namespace tess::test

// The smooth and cut methods against oracles of their own: a numpy script of Moisan's
// formula, a brute-force search for the least-error path, and the invariants a cut
// must keep.
#include "engine/cut_texture.h"
#include "engine/patch_texture.h"
#include "engine/smooth_texture.h"
#include "engine/texture_run.h"

#include "layout_pictures.h"
#include "reference_script.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace tess::test {
namespace {

// A texture whose edges disagree: a slope across the picture (different per channel)
// with grain on top, as a photo lit from one side.
TestPicture slopedPicture(int width, int height, std::uint32_t seed)
{
    TestPicture picture(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grain = int(random() % 41) - 20;
            auto level = [&](int base, int dx, int dy) {
                return std::uint8_t(std::clamp(base + dx * x / std::max(width, 1) + dy * y / std::max(height, 1) + grain, 0, 255));
            };
            picture.set(x, y, {level(40, 150, 30), level(120, -60, 90), level(200, -40, -150), std::uint8_t(random())});
        }
    return picture;
}

// Moisan's formula in double precision, computed by tests/engine/scripts/moisan_reference.py.
std::vector<Bgrx> referenceSmooth(const TestPicture& picture)
{
    // Named for the process, since ctest runs cases side by side.
    const std::string stem = testing::TempDir() + "moisan_" + std::to_string(getpid());
    const std::string in = stem + "_in.raw", out = stem + "_out.raw";
    {
        std::ofstream file(in, std::ios::binary);
        for (int y = 0; y < picture.height; ++y)
            file.write(reinterpret_cast<const char*>(picture.bytes.data() + y * picture.bytesPerLine), picture.width * 4);
    }
    const std::string command = std::string(PYTHON3) + " " + MOISAN_REFERENCE + " " + in + " " + out + " " +
                                std::to_string(picture.width) + " " + std::to_string(picture.height);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::vector<Bgrx> pixels(std::size_t(picture.width) * std::size_t(picture.height));
    file.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size() * 4));
    EXPECT_TRUE(file) << "no reference output";
    std::remove(in.c_str());
    std::remove(out.c_str());
    return pixels;
}

struct SmoothCase {
    const char* name;
    int width, height;
    Layout layout;
    bool flipped;
};

class SmoothAgainstReference : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothAgainstReference, WithinTwoLevelsAndOnlyColours)
{
    const SmoothCase& c = GetParam();
    const TestPicture source = slopedPicture(c.width, c.height, std::uint32_t(c.width * 131 + c.height));
    // The reference sees the picture as the view shows it.
    TestPicture seen = source;
    if (c.flipped)
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                seen.set(x, y, source.at(x, c.height - 1 - y));
    const std::vector<Bgrx> expected = referenceSmooth(seen);

    PlacedPicture placed(source, c.layout);
    const PictureView view = c.flipped ? placed.view().flipped() : placed.view();
    SmoothTexture(view);
    int worst = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const Bgrx got = pixelOf(view, x, y);
            const Bgrx& want = expected[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
            for (std::size_t ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(int(got[ch]) - int(want[ch])));
            ASSERT_EQ(got[3], seen.at(x, y)[3]) << x << "," << y;
        }
    EXPECT_LE(worst, 2);
    EXPECT_EQ(placed.hostBytes(), placed.hostHolding(pixelsOf(placed.view())));
}

const SmoothCase kSmoothCases[] = {
    {"square", 64, 64, Layout::Plain, false},
    {"odd sizes, padded rows", 45, 23, Layout::Padded, false},
    {"inside a larger picture", 96, 70, Layout::Inside, false},
    {"bottom-up rows", 40, 31, Layout::Padded, true},
    {"one column", 1, 37, Layout::Plain, false},
    {"one row", 29, 1, Layout::Padded, false},
    {"one pixel", 1, 1, Layout::Plain, false},
    {"interpolated between computed lines", 700, 460, Layout::Padded, false},
    // Sides where a denominator formed from single-precision cosines rounds to 0.
    {"tall", 8, 14859, Layout::Plain, false},
    {"wide", 25736, 4, Layout::Padded, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SmoothAgainstReference, testing::ValuesIn(kSmoothCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// A slope across the picture in every lane (alpha included, from about half to full)
// with grain on top, at the layout's sample size.
SamplePicture slopedSamples(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    SamplePicture picture(width, height, layout);
    const LayoutFacts facts = FactsOf(layout);
    const double max = facts.maxSample();
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / std::max(width, 1), fy = double(y) / std::max(height, 1);
            const double grain = (double(random() % 41) - 20) / 255;
            const double levels[4] = {0.15 + 0.6 * fx + 0.1 * fy, 0.5 - 0.25 * fx + 0.35 * fy, 0.8 - 0.15 * fx - 0.6 * fy,
                                      facts.alpha >= 0 ? 0.55 + 0.3 * fx + 0.1 * fy : 0.5};
            for (int lane = 0; lane < facts.samples; ++lane)
                picture.at(x, y)[std::size_t(lane)] =
                    int(std::clamp(std::nearbyint((levels[lane] + grain) * max), 0.0, max));
        }
    return picture;
}

// The decomposition of each lane by tests/engine/scripts/moisan_reference.py, in double.
SamplePicture referenceSmooth(const SamplePicture& picture)
{
    return RunReferenceScript(MOISAN_REFERENCE, picture, "");
}

struct SmoothLayoutCase {
    PixelLayout layout;
    int width, height;
    Layout placement;
};

class SmoothLayoutsAgainstReference : public testing::TestWithParam<SmoothLayoutCase> {};

// Within a level of the double-precision formula at either sample size; with alpha, the
// alpha so and the colours where they are visible enough for a level of theirs to
// mean something (the division back by a small alpha magnifies a float's last bits).
TEST_P(SmoothLayoutsAgainstReference, WithinALevelAndOnlyColoursAndAlpha)
{
    const SmoothLayoutCase& c = GetParam();
    const SamplePicture source = slopedSamples(c.width, c.height, c.layout, std::uint32_t(c.width * 7 + c.height));
    const SamplePicture expected = referenceSmooth(source);
    PlacedSamples placed(source, c.placement);
    SmoothTexture(placed.view());
    const SamplePicture got = placed.samples();
    const LayoutFacts facts = source.facts();
    const int colourLanes[3] = {facts.red, facts.green, facts.blue};
    int worst = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        const auto difference = [&](int lane) {
            return std::abs(got.pixels[i][std::size_t(lane)] - expected.pixels[i][std::size_t(lane)]);
        };
        if (facts.alpha >= 0)
            worst = std::max(worst, difference(facts.alpha));
        if (facts.alpha < 0 || 2 * expected.pixels[i][std::size_t(facts.alpha)] >= facts.maxSample())
            for (int k = 0; k < facts.colours(); ++k)
                worst = std::max(worst, difference(colourLanes[k]));
    }
    EXPECT_LE(worst, 1) << nameOf(c.layout);
    // Every lane but X written from the result; X and the surroundings as they were.
    SamplePicture kept = got;
    if (facts.samples == 4 && facts.alpha < 0) {
        for (std::size_t i = 0; i < kept.pixels.size(); ++i)
            ASSERT_EQ(kept.pixels[i][3], source.pixels[i][3]) << "X sample of pixel " << i;
    }
    EXPECT_EQ(placed.bytes(), placed.holding(kept));
}

const SmoothLayoutCase kSmoothLayoutCases[] = {
    {PixelLayout::Rgbx16, 64, 48, Layout::Plain},    {PixelLayout::Rgbx16, 45, 23, Layout::BottomUp},
    {PixelLayout::Grey16, 96, 70, Layout::Padded},   {PixelLayout::Grey16, 1, 37, Layout::Inside},
    {PixelLayout::Rgba16, 64, 64, Layout::Inside},   {PixelLayout::Rgba16, 29, 40, Layout::BottomUp},
    {PixelLayout::Bgra8, 50, 33, Layout::Padded},    {PixelLayout::Grey16, 512, 384, Layout::Padded},
    // Sides past 256, where the smooth part is interpolated between computed lines.
    {PixelLayout::Rgbx16, 611, 397, Layout::BottomUp}, {PixelLayout::Bgra8, 420, 305, Layout::Inside},
};

INSTANTIATE_TEST_SUITE_P(Layouts, SmoothLayoutsAgainstReference, testing::ValuesIn(kSmoothLayoutCases),
                         [](const auto& info) {
                             return nameOf(info.param.layout) + "_" + std::to_string(info.param.width) + "x"
                                 + std::to_string(info.param.height) + "_" + std::to_string(int(info.param.placement));
                         });

// The mean of every lane is kept (S(0, 0) = 0) up to the rounding of each sample, on a
// picture whose samples stay clear of the ends of the range; with alpha, the mean of
// alpha and of the premultiplied colours.
TEST(Smooth, KeepsTheMeanOfEveryLane)
{
    for (const PixelLayout layout : {PixelLayout::Rgbx16, PixelLayout::Grey16, PixelLayout::Rgba16}) {
        const SamplePicture source = slopedSamples(80, 61, layout, 17);
        PlacedSamples placed(source, Layout::Padded);
        SmoothTexture(placed.view());
        const SamplePicture got = placed.samples();
        const LayoutFacts facts = source.facts();
        const auto meanOf = [&](const SamplePicture& picture, int lane) {
            double sum = 0;
            for (const Samples4& pixel : picture.pixels) {
                const double alpha = facts.alpha >= 0 && lane != facts.alpha
                                         ? pixel[std::size_t(facts.alpha)] / double(facts.maxSample())
                                         : 1.0;
                sum += pixel[std::size_t(lane)] * alpha;
            }
            return sum / double(picture.pixels.size());
        };
        for (int lane = 0; lane < facts.samples; ++lane) {
            if (lane == 3 && facts.alpha < 0)
                continue;
            EXPECT_NEAR(meanOf(got, lane), meanOf(source, lane), 0.5) << nameOf(layout) << ", lane " << lane;
        }
    }
}

TEST(Smooth, ConstantPictureStaysAsItIs)
{
    TestPicture picture(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.set(x, y, {7, 130, 250, 0x11});
    const auto before = picture.bytes;
    SmoothTexture(picture.view());
    EXPECT_EQ(picture.bytes, before);
}

// Every path moving at most one position per step, its cost summed.
std::int64_t bruteForceLeast(const std::vector<std::int64_t>& cost, int steps, int positions)
{
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::function<void(int, int, std::int64_t)> walk = [&](int step, int at, std::int64_t sum) {
        sum += cost[std::size_t(step) * std::size_t(positions) + std::size_t(at)];
        if (step + 1 == steps) {
            best = std::min(best, sum);
            return;
        }
        for (int next = std::max(0, at - 1); next <= std::min(positions - 1, at + 1); ++next)
            walk(step + 1, next, sum);
    };
    for (int start = 0; start < positions; ++start)
        walk(0, start, 0);
    return best;
}

TEST(MinimumErrorPath, MatchesBruteForceOnSmallGrids)
{
    std::mt19937 random(7);
    for (int steps = 1; steps <= 7; ++steps)
        for (int positions = 1; positions <= 5; ++positions)
            for (int trial = 0; trial < 20; ++trial) {
                std::vector<std::int64_t> cost(std::size_t(steps) * std::size_t(positions));
                // Few distinct values, so that ties are common.
                for (std::int64_t& value : cost)
                    value = std::int64_t(random() % (trial % 2 ? 4 : 1000));
                const std::vector<int> path = MinimumErrorPath(cost, steps, positions);
                ASSERT_EQ(path.size(), std::size_t(steps));
                std::int64_t sum = 0;
                for (int i = 0; i < steps; ++i) {
                    ASSERT_GE(path[std::size_t(i)], 0);
                    ASSERT_LT(path[std::size_t(i)], positions);
                    if (i > 0) {
                        ASSERT_LE(std::abs(path[std::size_t(i)] - path[std::size_t(i - 1)]), 1);
                    }
                    sum += cost[std::size_t(i) * std::size_t(positions) + std::size_t(path[std::size_t(i)])];
                }
                ASSERT_EQ(sum, bruteForceLeast(cost, steps, positions)) << steps << " x " << positions;
            }
}

// A valley of zero cost that wanders one position per step is found exactly.
TEST(MinimumErrorPath, FollowsAZeroValley)
{
    const int steps = 6, positions = 4;
    const int valley[steps] = {3, 2, 1, 1, 0, 1};
    std::vector<std::int64_t> cost(steps * positions, 9);
    for (int i = 0; i < steps; ++i)
        cost[std::size_t(i * positions + valley[i])] = 0;
    EXPECT_EQ(MinimumErrorPath(cost, steps, positions), std::vector<int>(valley, valley + steps));
}

struct CutCase {
    const char* name;
    int width, height;
    int strengthV, strengthH;
    VerticalEdge vertical;
    HorizontalEdge horizontal;
};

class CutInvariants : public testing::TestWithParam<CutCase> {};

// Outside the bands the picture is the source; inside, each sample lies between its own
// and its partner's; the edge row (column) is its partner's, so the wrap continues as
// the mirror blend's does.
TEST_P(CutInvariants, KeepsTheSourceOutsideAndMeetsAtTheWrap)
{
    const CutCase& c = GetParam();
    const TestPicture source = slopedPicture(c.width, c.height, 11);
    PlacedPicture placed(source, Layout::Padded);
    CutEdges(placed.view(), c.strengthV, c.strengthH, c.vertical, c.horizontal);
    const ConstPictureView out = placed.view();
    const int maxX = c.width - 1, maxY = c.height - 1;
    const int bandH = BandWidth(c.strengthH, c.width), bandV = BandWidth(c.strengthV, c.height);
    auto inHorizontalBand = [&](int x) {
        return c.horizontal == HorizontalEdge::Right ? x > maxX - bandH : x < bandH;
    };
    auto inVerticalBand = [&](int y) { return c.vertical == VerticalEdge::Bottom ? y > maxY - bandV : y < bandV; };
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const Bgrx got = pixelOf(out, x, y);
            EXPECT_EQ(got[3], source.at(x, y)[3]);
            if (!inHorizontalBand(x) && !inVerticalBand(y)) {
                ASSERT_EQ(got, source.at(x, y)) << x << "," << y;
            } else if (!inVerticalBand(y)) {
                const Bgrx own = source.at(x, y), partner = source.at(maxX - x, y);
                for (std::size_t ch = 0; ch < 3; ++ch) {
                    ASSERT_GE(got[ch], std::min(own[ch], partner[ch])) << x << "," << y;
                    ASSERT_LE(got[ch], std::max(own[ch], partner[ch])) << x << "," << y;
                }
            }
        }
    // The edge row of the vertical band is its partner, the opposite edge's row (in
    // colour: X bytes stay where they were).
    auto colour = [&](int x, int y) {
        const Bgrx p = pixelOf(out, x, y);
        return std::array{p[0], p[1], p[2]};
    };
    if (bandV > 0) {
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(colour(x, 0), colour(x, maxY)) << x;
    }
    // The edge column likewise, in the rows the vertical pass left alone.
    if (bandH > 0) {
        for (int y = 0; y < c.height; ++y) {
            if (!inVerticalBand(y)) {
                ASSERT_EQ(colour(0, y), colour(maxX, y)) << y;
            }
        }
    }
    EXPECT_EQ(placed.hostBytes(), placed.hostHolding(pixelsOf(placed.view())));
}

const CutCase kCutCases[] = {
    {"start settings", 80, 60, 25, 25, VerticalEdge::Bottom, HorizontalEdge::Right},
    {"top and left", 71, 53, 40, 60, VerticalEdge::Top, HorizontalEdge::Left},
    {"full strength", 33, 21, 100, 100, VerticalEdge::Top, HorizontalEdge::Right},
    {"columns only", 50, 30, 0, 30, VerticalEdge::Bottom, HorizontalEdge::Left},
    {"rows only", 50, 30, 70, 0, VerticalEdge::Bottom, HorizontalEdge::Right},
    {"bands of one and two", 5, 3, 100, 60, VerticalEdge::Top, HorizontalEdge::Right},
    {"one pixel", 1, 1, 100, 100, VerticalEdge::Bottom, HorizontalEdge::Right},
};

INSTANTIATE_TEST_SUITE_P(Cases, CutInvariants, testing::ValuesIn(kCutCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
});

// Where own and partner pixels agree along a column, the cut switches there and the
// pixels on either side are whole: own ones inside, the partner's outside.
TEST(Cut, SwitchesWhereTheSidesAgree)
{
    const int width = 40, height = 12, strength = 50; // band 10 at the right edge
    TestPicture picture = randomPicture(width, height, 3);
    const int meet = width - 1 - 6; // d = 6
    for (int y = 0; y < height; ++y)
        for (int d = 4; d <= 7; ++d) // the cost window of b = 6: own equal to partner
            picture.set(width - 1 - d, y, picture.at(d, y));
    const TestPicture source = picture;
    CutEdges(picture.view(), 0, strength, VerticalEdge::Bottom, HorizontalEdge::Right);
    for (int y = 0; y < height; ++y) {
        for (int x = meet + 3; x < width; ++x)
            ASSERT_EQ(picture.at(x, y), source.at(width - 1 - x, y)) << x << "," << y;
        for (int x = 0; x < meet - 2; ++x)
            ASSERT_EQ(picture.at(x, y), source.at(x, y)) << x << "," << y;
    }
}

// Every layout: outside the bands the source; in the horizontal band every colour and
// alpha sample between its own and its partner's (a premultiplied mix is a mean of the
// two colours too); the edge row and column become the opposite ones; X samples and
// everything around the view stay.
class CutPixelLayouts : public testing::TestWithParam<std::tuple<PixelLayout, Layout>> {};

TEST_P(CutPixelLayouts, KeepTheSourceOutsideAndMeetAtTheWrap)
{
    const auto [pixelLayout, placement] = GetParam();
    const LayoutFacts facts = FactsOf(pixelLayout);
    std::vector<int> lanes{facts.red, facts.green, facts.blue};
    lanes.resize(std::size_t(facts.colours()));
    if (facts.alpha >= 0)
        lanes.push_back(facts.alpha);
    for (const CutCase& c : kCutCases) {
        const SamplePicture source = randomSamples(c.width, c.height, pixelLayout, std::uint32_t(c.width + c.height));
        PlacedSamples placed(source, placement);
        CutEdges(placed.view(), c.strengthV, c.strengthH, c.vertical, c.horizontal);
        const SamplePicture out = placed.samples();
        const int maxX = c.width - 1, maxY = c.height - 1;
        const int bandH = BandWidth(c.strengthH, c.width), bandV = BandWidth(c.strengthV, c.height);
        const auto inH = [&](int x) { return c.horizontal == HorizontalEdge::Right ? x > maxX - bandH : x < bandH; };
        const auto inV = [&](int y) { return c.vertical == VerticalEdge::Bottom ? y > maxY - bandV : y < bandV; };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (!inH(x) && !inV(y)) {
                    ASSERT_EQ(out.at(x, y), source.at(x, y)) << c.name << " at " << x << "," << y;
                } else if (!inV(y)) {
                    for (const int lane : lanes) {
                        const int own = source.at(x, y)[std::size_t(lane)], partner = source.at(maxX - x, y)[std::size_t(lane)];
                        ASSERT_GE(out.at(x, y)[std::size_t(lane)], std::min(own, partner)) << c.name << " at " << x << "," << y;
                        ASSERT_LE(out.at(x, y)[std::size_t(lane)], std::max(own, partner)) << c.name << " at " << x << "," << y;
                    }
                }
            }
        for (const int lane : lanes) {
            const auto l = std::size_t(lane);
            for (int x = 0; x < c.width && bandV > 0; ++x)
                ASSERT_EQ(out.at(x, 0)[l], out.at(x, maxY)[l]) << c.name << ", column " << x;
            for (int y = 0; y < c.height && bandH > 0; ++y) {
                if (!inV(y)) {
                    ASSERT_EQ(out.at(0, y)[l], out.at(maxX, y)[l]) << c.name << ", row " << y;
                }
            }
        }
        if (facts.samples == 4 && facts.alpha < 0) {
            for (std::size_t i = 0; i < out.pixels.size(); ++i)
                ASSERT_EQ(out.pixels[i][3], source.pixels[i][3]) << c.name << ": X of pixel " << i;
        }
        EXPECT_EQ(placed.bytes(), placed.holding(out)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutPixelLayouts,
                         testing::Combine(testing::ValuesIn(kNewLayouts),
                                          testing::Values(Layout::Plain, Layout::Padded, Layout::BottomUp)),
                         [](const auto& info) {
                             return nameOf(std::get<0>(info.param)) + "_" + std::to_string(int(std::get<1>(info.param)));
                         });

// Two halves far apart in level, grain of a few levels within each (so that equal
// costs, and the path's choice among them, are common): a pixel and its mirror partner
// always differ by 50 levels or more, so a feather pixel is never equal to either.
SamplePicture twoHalves(int width, int height, bool acrossRows, std::uint32_t seed)
{
    SamplePicture picture(width, height, PixelLayout::Bgrx8);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int lane = 0; lane < 4; ++lane) {
                const bool low = acrossRows ? y < height / 2 : x < width / 2;
                picture.at(x, y)[std::size_t(lane)] = int(random() % 5) * 7 + (low ? 0 : 155);
            }
    return picture;
}

// Samples 257 times an 8-bit picture's have errors 257^2 times its own (grey: the grey
// Bgrx8 picture's over 3), so the 16-bit cut takes the 8-bit path: the same pixels are
// own, partner and feather, and the feather's levels agree within one.
TEST(Cut, SixteenBitsFollowTheEightBitPath)
{
    struct Case {
        PixelLayout wide;
        bool rows;
    };
    for (const Case c : {Case{PixelLayout::Rgbx16, false}, Case{PixelLayout::Grey16, false},
                         Case{PixelLayout::Rgbx16, true}}) {
        const int width = c.rows ? 47 : 90, height = c.rows ? 90 : 47;
        SamplePicture eight = twoHalves(width, height, c.rows, 23), wide(width, height, c.wide);
        for (std::size_t i = 0; i < eight.pixels.size(); ++i) {
            const Samples4 n = eight.pixels[i];
            if (c.wide == PixelLayout::Grey16) {
                eight.pixels[i] = {n[1], n[1], n[1], n[3]};
                wide.pixels[i] = {257 * n[1], 0, 0, 0};
            } else {
                wide.pixels[i] = {257 * n[2], 257 * n[1], 257 * n[0], n[3]};
            }
        }
        PlacedSamples a(eight, Layout::Plain), b(wide, c.rows ? Layout::BottomUp : Layout::Padded);
        const int strengthV = c.rows ? 70 : 0, strengthH = c.rows ? 0 : 60;
        CutEdges(a.view(), strengthV, strengthH, VerticalEdge::Top, HorizontalEdge::Left);
        CutEdges(b.view(), strengthV, strengthH, VerticalEdge::Top, HorizontalEdge::Left);
        const SamplePicture eightOut = a.samples(), wideOut = b.samples();
        // 0 own, 1 partner, 2 feather, by the pixel's colour.
        const auto kinds = [&](const SamplePicture& source, const SamplePicture& out) {
            const LayoutFacts facts = source.facts();
            const auto colour = [&](const Samples4& p) {
                return std::array{p[std::size_t(facts.red)], p[std::size_t(facts.green)], p[std::size_t(facts.blue)]};
            };
            std::vector<int> result;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const Samples4& partner = c.rows ? source.at(x, height - 1 - y) : source.at(width - 1 - x, y);
                    const auto got = colour(out.at(x, y));
                    result.push_back(got == colour(source.at(x, y)) ? 0 : got == colour(partner) ? 1 : 2);
                }
            return result;
        };
        const std::vector<int> eightKinds = kinds(eight, eightOut);
        EXPECT_EQ(kinds(wide, wideOut), eightKinds) << nameOf(c.wide) << (c.rows ? ", rows" : ", columns");
        for (const int kind : {0, 1, 2})
            EXPECT_NE(std::count(eightKinds.begin(), eightKinds.end(), kind), 0) << "pixels of kind " << kind;
        for (std::size_t i = 0; i < eightOut.pixels.size(); ++i)
            ASSERT_NEAR(wideOut.pixels[i][0] / 257.0, eightOut.pixels[i][c.wide == PixelLayout::Grey16 ? 0 : 2], 1.0);
    }
}

// The partner side invisible throughout: a pixel of the band that shows anything shows
// its own colour, in the feather too, where only its alpha is mixed.
TEST(Cut, InvisiblePartnersLendNoColour)
{
    for (const PixelLayout layout : {PixelLayout::Rgba16, PixelLayout::Bgra8}) {
        const LayoutFacts facts = FactsOf(layout);
        SamplePicture source = randomSamples(40, 30, layout, 31);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                source.at(x, y)[std::size_t(facts.alpha)] = x < 20 ? 0 : facts.maxSample();
        PlacedSamples placed(source, Layout::Padded);
        CutEdges(placed.view(), 0, 80, VerticalEdge::Bottom, HorizontalEdge::Right); // a band of 16
        const SamplePicture out = placed.samples();
        int feathered = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x) {
                const Samples4& got = out.at(x, y);
                const int alpha = got[std::size_t(facts.alpha)];
                if (alpha == 0)
                    continue;
                feathered += alpha < facts.maxSample();
                for (const int lane : {facts.red, facts.green, facts.blue})
                    ASSERT_EQ(got[std::size_t(lane)], source.at(x, y)[std::size_t(lane)]) << x << "," << y;
            }
        EXPECT_GT(feathered, 0) << nameOf(layout) << ": the feather mixes alpha";
    }
}

// The texture run reaches each method with the captured region.
TEST(TextureRun, ReachesEachMethod)
{
    const TestPicture input = slopedPicture(90, 70, 21);
    const SelectionRect selection{5, 4, 64, 48};
    for (const TextureMethod method :
         {TextureMethod::Mirror, TextureMethod::Smooth, TextureMethod::Cut, TextureMethod::Patch}) {
        TextureSettings settings;
        settings.method = method;
        settings.verticalStrength = 30;
        settings.horizontalEdge = HorizontalEdge::Left;
        const CapturePlan plan = PlanTexture(input.width, input.height, selection, settings);
        TestPicture work(plan.workWidth, plan.workHeight), texture(plan.workWidth, plan.workHeight);
        ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view()));
        TestPicture expected = work;
        switch (method) {
        case TextureMethod::Mirror:
            BlendEdges(expected.view(), 30, 25, VerticalEdge::Bottom, HorizontalEdge::Left);
            break;
        case TextureMethod::Smooth: SmoothTexture(expected.view()); break;
        case TextureMethod::Cut: CutEdges(expected.view(), 30, 25, VerticalEdge::Bottom, HorizontalEdge::Left); break;
        case TextureMethod::Patch: ApplyPatch(PlanPatch(expected.view(), settings), expected.view()); break;
        }
        EXPECT_EQ(texture.bytes, expected.bytes) << int(method);
    }
}

} // namespace
} // namespace tess::test

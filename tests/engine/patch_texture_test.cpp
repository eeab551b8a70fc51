// The patch method against what it promises, each checked from the picture rather than
// from the method's own code: the kept pixels untouched, the band made of kept pixels
// (copied whole from the most coherent source in its core, mixed by the blend formula
// at its rim), a wrap as continuous as
// any row of the photo and without a mirror image, the same bytes for any number of
// threads, every layout, tiny and thin pictures, and the refusals.
#include "engine/patch_texture.h"

#include "engine/blend_edges.h"
#include "engine/engine_error.h"
#include "engine/pattern_period.h"
#include "engine/texture_run.h"
#include "layout_pictures.h"
#include "test_photos.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace tess::test {
namespace {

// The band as the header draws it: the larger half of each band at the right (bottom).
struct Band {
    int width, height, columns, rows;
    int left() const { return columns / 2; }
    int right() const { return columns - columns / 2; }
    int top() const { return rows / 2; }
    int bottom() const { return rows - rows / 2; }
    bool holds(int x, int y) const
    {
        return x < left() || x >= width - right() || y < top() || y >= height - bottom();
    }
    // How many pixels in from the kept rectangle, on the torus: 0 next to it.
    int ring(int x, int y) const
    {
        const auto across = [](int i, int first, int end, int n) {
            if (i >= first && i < end)
                return 0;
            const int before = i < first ? first - i : first + n - i, after = i >= end ? i - end + 1 : i + n - end + 1;
            return std::min(before, after);
        };
        return std::max(across(x, left(), width - right(), width), across(y, top(), height - bottom(), height)) - 1;
    }
};

Band bandFor(int width, int height, std::int32_t strengthV, std::int32_t strengthH)
{
    return {width, height, BandWidth(strengthH, width), BandWidth(strengthV, height)};
}

// The picture position of band pixel i, in the order the plan lists them.
std::pair<int, int> positionOf(std::int64_t i, const Band& band)
{
    const std::int64_t fullRows = std::int64_t(band.rows) * band.width;
    const int v = i < fullRows ? int(i / band.width) : band.rows + int((i - fullRows) / band.columns);
    const int u = i < fullRows ? int(i % band.width) : int((i - fullRows) % band.columns);
    return {(u + band.width - band.right()) % band.width, (v + band.height - band.bottom()) % band.height};
}

TextureSettings strengths(std::int32_t vertical, std::int32_t horizontal, std::int32_t seed = kSeedRule.start)
{
    TextureSettings settings;
    settings.verticalStrength = vertical;
    settings.horizontalStrength = horizontal;
    settings.method = TextureMethod::Patch;
    settings.seed = seed;
    return settings;
}

// Soft shapes and grain, so that patches have something to match.
SamplePicture texturedSamples(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    SamplePicture picture = randomSamples(width, height, layout, seed);
    const LayoutFacts facts = picture.facts();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int lane = 0; lane < facts.samples; ++lane) {
                if (lane == facts.alpha)
                    continue;
                const double wave = 0.5 + 0.3 * std::sin(0.37 * x + lane) * std::cos(0.23 * y - lane);
                int& sample = picture.at(x, y)[std::size_t(lane)];
                sample = int(std::nearbyint((wave + 0.2 * sample / facts.maxSample() - 0.1) * facts.maxSample()));
                sample = std::clamp(sample, 0, facts.maxSample());
            }
    return picture;
}

// ---------------------------------------------------------------------------------------
// The plan

struct PlanCase {
    const char* name;
    int width, height;
    std::int32_t strengthV, strengthH;
};

class PlanShapes : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanShapes, ListEveryBandPixelWithAKeptSource)
{
    const PlanCase& c = GetParam();
    const SamplePicture content = texturedSamples(c.width, c.height, PixelLayout::Bgrx8, 3);
    PlacedSamples placed(content, Layout::Plain);
    const PatchPlan plan = PlanPatch(placed.view(), strengths(c.strengthV, c.strengthH));
    const Band band = bandFor(c.width, c.height, c.strengthV, c.strengthH);
    // 7 x 7 patches wherever the kept rectangle holds them.
    const int kept = std::min(c.width - band.columns, c.height - band.rows);
    if (band.columns > 0 || band.rows > 0) {
        EXPECT_EQ(plan.radius, std::clamp((kept - 1) / 2, 0, 3));
    }
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ(plan.bandColumns, band.columns);
    EXPECT_EQ(plan.bandRows, band.rows);
    std::int64_t inBand = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            inBand += band.holds(x, y) ? 1 : 0;
    ASSERT_EQ(std::int64_t(plan.sources.size()), inBand);
    std::vector<bool> seen(std::size_t(c.width) * std::size_t(c.height), false);
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        const auto [x, y] = positionOf(std::int64_t(i), band);
        ASSERT_TRUE(band.holds(x, y)) << i;
        ASSERT_FALSE(seen[std::size_t(y) * std::size_t(c.width) + std::size_t(x)]) << i;
        seen[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] = true;
        // The source's whole patch is kept.
        const PatchSource s = plan.sources[i];
        const int r = plan.radius;
        ASSERT_TRUE(r >= 0 && r <= 3);
        ASSERT_TRUE(s.x - r >= 0 && s.x + r < c.width && s.y - r >= 0 && s.y + r < c.height) << i;
        for (const auto& [x, y] : {std::pair{s.x - r, s.y - r}, std::pair{s.x + r, s.y + r}})
            ASSERT_FALSE(band.holds(x, y)) << i << ": " << s.x << "," << s.y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patch, PlanShapes,
    testing::Values(PlanCase{"Photo", 200, 176, 25, 25}, PlanCase{"Tiny", 6, 6, 25, 25},
                    PlanCase{"TinyWholeStrength", 6, 6, 100, 100}, PlanCase{"SevenByFive", 7, 5, 100, 60},
                    PlanCase{"ColumnsOnly", 64, 40, 0, 50}, PlanCase{"RowsOnly", 64, 40, 50, 0},
                    PlanCase{"OnePixelWide", 1, 50, 60, 60}, PlanCase{"OnePixelHigh", 50, 1, 60, 60},
                    PlanCase{"TwoWide", 2, 100, 100, 100}, PlanCase{"ThinTall", 7, 300, 25, 100},
                    PlanCase{"ThinWide", 300, 7, 100, 25}, PlanCase{"Odd", 131, 97, 77, 33},
                    PlanCase{"NoBand", 40, 30, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A 16-bit picture of the 8-bit one's levels times 257 is matched as that picture.
TEST(PatchPlan, SixteenBitsPlanAsTheirEightBitLevels)
{
    const SamplePicture eight = texturedSamples(90, 70, PixelLayout::Bgrx8, 5);
    SamplePicture sixteen(90, 70, PixelLayout::Rgbx16);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            const Samples4& p = eight.at(x, y);
            sixteen.at(x, y) = {p[2] * 257, p[1] * 257, p[0] * 257, 0};
        }
    PlacedSamples a(eight, Layout::Plain), b(sixteen, Layout::Padded);
    EXPECT_EQ(PlanPatch(a.view(), strengths(30, 40)).sources, PlanPatch(b.view(), strengths(30, 40)).sources);
}

TEST(PatchPlan, TheSameForAnyNumberOfThreadsAndEveryPlacement)
{
    const TestPicture photo = loadPhoto("rock02");
    const PatchPlan one = PlanPatch(photo.view(), strengths(40, 30), 1);
    for (const int threads : {2, 3, 8}) {
        const PatchPlan many = PlanPatch(photo.view(), strengths(40, 30), threads);
        EXPECT_EQ(many.sources, one.sources) << threads;
        EXPECT_EQ(many.cuts, one.cuts) << threads;
        EXPECT_EQ(many.copies, one.copies) << threads;
    }
    for (const Layout placement : {Layout::Padded, Layout::Inside, Layout::BottomUp}) {
        PlacedPicture placed(photo, placement);
        EXPECT_EQ(PlanPatch(placed.view(), strengths(40, 30), 8).sources, one.sources) << nameOf(placement);
    }
    // The seed chooses: another one finds another field.
    EXPECT_NE(PlanPatch(photo.view(), strengths(40, 30, 2), 1).sources, one.sources);
}

// ---------------------------------------------------------------------------------------
// The texture

// Where in the plan each band pixel is, row by row of the picture (-1 outside the band).
std::vector<std::int64_t> planIndex(const PatchPlan& plan, const Band& band)
{
    std::vector<std::int64_t> index(std::size_t(band.width) * std::size_t(band.height), -1);
    for (std::int64_t i = 0; i < std::int64_t(plan.sources.size()); ++i) {
        const auto [x, y] = positionOf(i, band);
        index[std::size_t(y) * std::size_t(band.width) + std::size_t(x)] = i;
    }
    return index;
}

// The pixel band pixel i copies as the header says: of the pixels source(q) + (p - q)
// named by the patches of the band pixels q within the radius on the torus (listed row
// by row of the offsets), the one named most often, the own patch's where it is among
// those.
std::pair<int, int> coherentSource(const PatchPlan& plan, const Band& band, const std::vector<std::int64_t>& index,
                                   std::int64_t i)
{
    const auto [x, y] = positionOf(i, band);
    std::vector<std::pair<int, int>> named;
    for (int dy = -plan.radius; dy <= plan.radius; ++dy)
        for (int dx = -plan.radius; dx <= plan.radius; ++dx) {
            const int qx = (x - dx + band.width) % band.width, qy = (y - dy + band.height) % band.height;
            if (!band.holds(qx, qy))
                continue;
            const PatchSource s =
                plan.sources[std::size_t(index[std::size_t(qy) * std::size_t(band.width) + std::size_t(qx)])];
            named.push_back({s.x + dx, s.y + dy});
        }
    const PatchSource own = plan.sources[std::size_t(i)];
    const auto times = [&](std::pair<int, int> p) { return std::count(named.begin(), named.end(), p); };
    std::ptrdiff_t most = 0;
    for (const auto& p : named)
        most = std::max(most, times(p));
    std::pair<int, int> chosen{own.x, own.y};
    if (times(chosen) < most)
        chosen = *std::find_if(named.begin(), named.end(), [&](const auto& p) { return times(p) == most; });
    return chosen;
}

// The pixel band pixel i takes, from the picture as it was; the X sample stays the
// pixel's own.
Samples4 expectedSource(const SamplePicture& picture, const PatchPlan& plan, const Band& band,
                        const std::vector<std::int64_t>& index, std::int64_t i)
{
    const auto [x, y] = positionOf(i, band);
    const std::pair<int, int> chosen = coherentSource(plan, band, index, i);
    const LayoutFacts facts = picture.facts();
    Samples4 out = picture.at(chosen.first, chosen.second);
    if (facts.samples == 4 && !facts.hasAlpha())
        out[3] = picture.at(x, y)[3];
    return out;
}

// The cuts' lines as the header lists them: along the kept rectangle's top, its bottom,
// its left and its right edge, each from the rectangle's first column (row).
int cutOf(const PatchPlan& plan, const Band& band, int side, int t)
{
    const int keptWidth = band.width - band.columns, keptHeight = band.height - band.rows;
    return plan.cuts[std::size_t(side < 2 ? side * keptWidth + t : 2 * keptWidth + (side - 2) * keptHeight + t)];
}

// The rings band pixel (x, y)'s line keeps; where the bands cross, the fewer of the two
// lines that end beside it.
int keptRings(const PatchPlan& plan, const Band& band, int x, int y)
{
    const bool top = y < band.top(), bottom = y >= band.height - band.bottom();
    const bool left = x < band.left(), right = x >= band.width - band.right();
    const int rowSide = top ? 0 : 1, columnSide = left ? 2 : 3;
    if (!top && !bottom)
        return cutOf(plan, band, columnSide, y - band.top());
    if (!left && !right)
        return cutOf(plan, band, rowSide, x - band.left());
    return std::min(cutOf(plan, band, rowSide, left ? 0 : band.width - band.columns - 1),
                    cutOf(plan, band, columnSide, top ? 0 : band.height - band.rows - 1));
}

// Every layout, placed every way: outside the band every sample as it was, inside the
// band the most coherent source's pixel (the X sample the picture's own) but at the rim
// on the kept side of the cut, which keeps its own; nothing outside the view written.
TEST(PatchTexture, KeepsTheKeptPixelsAndMakesTheBandFromTheMostCoherentSource)
{
    for (const PixelLayout layout : kAllLayouts) {
        const SamplePicture content = texturedSamples(43, 37, layout, 11);
        const TextureSettings settings = strengths(45, 60);
        PlacedSamples guide(content, Layout::Plain);
        const PatchPlan plan = PlanPatch(guide.view(), settings);
        ASSERT_EQ(plan.radius, 3);
        const Band band = bandFor(43, 37, 45, 60);
        const std::vector<std::int64_t> index = planIndex(plan, band);
        SamplePicture expected = content;
        for (std::size_t i = 0; i < plan.sources.size(); ++i) {
            const auto [x, y] = positionOf(std::int64_t(i), band);
            const int ring = band.ring(x, y);
            if (ring >= 4 || ring >= keptRings(plan, band, x, y))
                expected.at(x, y) = expectedSource(content, plan, band, index, std::int64_t(i));
        }
        for (const Layout placement : {Layout::Plain, Layout::Padded, Layout::Inside, Layout::BottomUp}) {
            PlacedSamples texture(content, placement, 21);
            ApplyPatch(plan, texture.view(), 3);
            ASSERT_EQ(texture.bytes(), texture.holding(expected)) << nameOf(layout) << ", " << nameOf(placement);
        }
    }
}

// The plan's copies are what the field and the cuts say: kKeepsOwn on the kept side of
// the rim's cut, else the most coherent source.
TEST(PatchPlan, CopiesFollowTheFieldAndTheCuts)
{
    const TestPicture photo = loadPhoto("stonewall01");
    for (const auto& [strengthV, strengthH] : {std::pair{25, 25}, std::pair{60, 15}, std::pair{100, 100}}) {
        const PatchPlan plan = PlanPatch(photo.view(), strengths(strengthV, strengthH));
        const Band band = bandFor(photo.width, photo.height, strengthV, strengthH);
        const std::vector<std::int64_t> index = planIndex(plan, band);
        ASSERT_EQ(plan.copies.size(), plan.sources.size());
        int kept = 0;
        for (std::size_t i = 0; i < plan.copies.size(); ++i) {
            const auto [x, y] = positionOf(std::int64_t(i), band);
            const int ring = band.ring(x, y);
            const PatchSource copy = plan.copies[i];
            if (ring < 4 && ring < keptRings(plan, band, x, y)) {
                ++kept;
                ASSERT_EQ(copy, kKeepsOwn) << x << "," << y;
            } else {
                const auto [sx, sy] = coherentSource(plan, band, index, std::int64_t(i));
                ASSERT_EQ(copy, (PatchSource{sx, sy})) << x << "," << y;
            }
        }
        EXPECT_GT(kept, 0) << strengthV << "," << strengthH;
    }
}

// The cut at the rim against every connected path: on the lines along the kept
// rectangle's top and bottom (short enough to try all 5^7 paths), the plan's path costs
// the least any path costs, a line keeping d rings paying the difference between its
// pixel at ring d and that pixel's copy; on every side neighbouring lines keep within one
// ring of each other and no line keeps rings up to its band's middle.
TEST(PatchPlan, CutsAreTheConnectedPathOfLeastError)
{
    const SamplePicture content = texturedSamples(14, 44, PixelLayout::Bgrx8, 5);
    PlacedSamples guide(content, Layout::Plain);
    const PatchPlan plan = PlanPatch(guide.view(), strengths(50, 100));
    const Band band = bandFor(14, 44, 50, 100);
    ASSERT_EQ(band.width - band.columns, 7);
    ASSERT_EQ(plan.cuts.size(), std::size_t(2 * 7 + 2 * (44 - band.rows)));
    const std::vector<std::int64_t> index = planIndex(plan, band);
    const auto error = [&](int x, int y) {
        const Samples4 copy = expectedSource(content, plan, band, index, index[std::size_t(y * 14 + x)]);
        int sum = 0;
        for (int lane = 0; lane < 3; ++lane)
            sum += std::abs(copy[std::size_t(lane)] - content.at(x, y)[std::size_t(lane)]);
        return sum;
    };
    // The deepest cut: one ring short of the band's middle (rows 0..top-1 and
    // H-bottom..H-1 at the top and bottom, columns likewise), at most 4.
    const int deepest[4] = {std::min(4, band.top() - 1), std::min(4, band.bottom() - 1), std::min(4, band.left() - 1),
                            std::min(4, band.right() - 1)};
    for (int side = 0; side < 4; ++side) {
        const int length = side < 2 ? band.width - band.columns : band.height - band.rows;
        for (int t = 0; t < length; ++t) {
            const int d = cutOf(plan, band, side, t);
            EXPECT_LE(d, deepest[side]) << side << ", " << t;
            if (t > 0) {
                EXPECT_LE(std::abs(d - cutOf(plan, band, side, t - 1)), 1) << side << ", " << t;
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(deepest[side], 4);
        int errors[7][5];
        for (int t = 0; t < 7; ++t)
            for (int d = 0; d < 5; ++d)
                errors[t][d] = side == 0 ? error(band.left() + t, band.top() - 1 - d)
                                         : error(band.left() + t, 44 - band.bottom() + d);
        const auto at = [&](int t, int d) { return errors[t][d]; };
        int planned = 0;
        for (int t = 0; t < 7; ++t)
            planned += at(t, cutOf(plan, band, side, t));
        int least = std::numeric_limits<int>::max();
        std::vector<int> path(7);
        for (int code = 0; code < 78125; ++code) { // 5^7
            int cost = 0, c = code;
            bool connected = true;
            for (int t = 0; t < 7; ++t, c /= 5) {
                path[std::size_t(t)] = c % 5;
                connected = connected && (t == 0 || std::abs(path[std::size_t(t)] - path[std::size_t(t - 1)]) <= 1);
                cost += at(t, path[std::size_t(t)]);
            }
            if (connected)
                least = std::min(least, cost);
        }
        EXPECT_EQ(planned, least) << side;
    }
}

// One decision for several pictures of one size: a second picture that is a lookup
// table of the first gets the table of the first's texture, as every pixel is either
// kept or copied whole.
TEST(PatchTexture, OnePlanServesEveryPictureOfItsSize)
{
    const TestPicture photo = loadPhoto("pebbles01");
    PlacedPicture placed(photo, Layout::Plain);
    const SamplePicture picture = samplesOf(placed.view());
    SamplePicture mapped = picture;
    const auto table = [](int v) { return 255 - v / 2; };
    for (Samples4& p : mapped.pixels)
        for (int c = 0; c < 3; ++c)
            p[std::size_t(c)] = table(p[std::size_t(c)]);
    PlacedSamples texture(picture, Layout::Plain), mappedTexture(mapped, Layout::Plain);
    const PatchPlan plan = PlanPatch(texture.view(), strengths(25, 40));
    ApplyPatch(plan, texture.view());
    ApplyPatch(plan, mappedTexture.view());
    const SamplePicture a = texture.samples(), b = mappedTexture.samples();
    const Band band = bandFor(picture.width, picture.height, 25, 40);
    int copied = 0;
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        const auto [x, y] = positionOf(std::int64_t(i), band);
        copied += a.at(x, y) != picture.at(x, y);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(b.at(x, y)[std::size_t(c)], table(a.at(x, y)[std::size_t(c)])) << x << "," << y;
    }
    EXPECT_GT(copied, int(plan.sources.size()) / 10);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!band.holds(x, y)) {
                ASSERT_EQ(b.at(x, y), mapped.at(x, y));
            }
        }
}

// An opaque picture with alpha: alpha stays full and the colours are those of the same
// picture without alpha. A partly clear one: every alpha one the picture had, or a mix
// between two of them.
TEST(PatchTexture, AlphaStaysSensible)
{
    const SamplePicture colours = texturedSamples(70, 58, PixelLayout::Bgrx8, 13);
    SamplePicture opaque(70, 58, PixelLayout::Bgra8);
    for (std::size_t i = 0; i < colours.pixels.size(); ++i)
        opaque.pixels[i] = {colours.pixels[i][0], colours.pixels[i][1], colours.pixels[i][2], 255};
    PlacedSamples plain(colours, Layout::Plain), withAlpha(opaque, Layout::Plain);
    ApplyPatch(PlanPatch(plain.view(), strengths(50, 50)), plain.view());
    ApplyPatch(PlanPatch(withAlpha.view(), strengths(50, 50)), withAlpha.view());
    const SamplePicture a = plain.samples(), b = withAlpha.samples();
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        ASSERT_EQ(b.pixels[i][3], 255) << i;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(b.pixels[i][std::size_t(c)], a.pixels[i][std::size_t(c)]) << i;
    }

    for (const PixelLayout layout : {PixelLayout::Bgra8, PixelLayout::Rgba16}) {
        const SamplePicture clear = texturedSamples(70, 58, layout, 17);
        const int alpha = FactsOf(layout).alpha;
        int lowest = clear.facts().maxSample(), highest = 0;
        for (const Samples4& p : clear.pixels)
            lowest = std::min(lowest, p[std::size_t(alpha)]), highest = std::max(highest, p[std::size_t(alpha)]);
        PlacedSamples texture(clear, Layout::Padded);
        ApplyPatch(PlanPatch(texture.view(), strengths(50, 50)), texture.view());
        for (const Samples4& p : texture.samples().pixels)
            ASSERT_TRUE(p[std::size_t(alpha)] >= lowest && p[std::size_t(alpha)] <= highest) << nameOf(layout);
    }
}

TEST(PatchTexture, SameBytesOnOneAndEightThreads)
{
    for (const PixelLayout layout : kAllLayouts) {
        const SamplePicture content = texturedSamples(260, 230, layout, 19);
        PlacedSamples one(content, Layout::Plain), eight(content, Layout::Plain);
        ApplyPatch(PlanPatch(one.view(), strengths(40, 35), 1), one.view(), 1);
        ApplyPatch(PlanPatch(eight.view(), strengths(40, 35), 8), eight.view(), 8);
        EXPECT_EQ(one.bytes(), eight.bytes()) << nameOf(layout);
    }
}

// ---------------------------------------------------------------------------------------
// On real photos

double luminance(const TestPicture& picture, int x, int y)
{
    const Bgrx p = picture.at(x, y);
    return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
}

// Mean |L| difference of rows a and b (columns, when `columns`).
double lineStep(const TestPicture& p, int a, int b, bool columns)
{
    double sum = 0;
    const int n = columns ? p.height : p.width;
    for (int i = 0; i < n; ++i)
        sum += std::abs(columns ? luminance(p, a, i) - luminance(p, b, i) : luminance(p, i, a) - luminance(p, i, b));
    return sum / n;
}

// The wrap step: across the wrap over the mean between neighbouring lines inside.
double wrapStep(const TestPicture& p, bool columns)
{
    const int n = columns ? p.width : p.height;
    double inside = 0;
    for (int i = 0; i + 1 < n; ++i)
        inside += lineStep(p, i, i + 1, columns);
    return lineStep(p, n - 1, 0, columns) / (inside / (n - 1));
}

// How unlike each other the lines k to either side of the wrap are (k = 1..3), against
// lines as far apart inside: near 0 where one side is the other's mirror image.
double mirrorDistance(const TestPicture& p, bool columns)
{
    const int n = columns ? p.width : p.height;
    double ratio = 0;
    for (int k = 1; k <= 3; ++k) {
        const int apart = 2 * k + 1;
        double inside = 0;
        for (int i = 0; i + apart < n; ++i)
            inside += lineStep(p, i, i + apart, columns);
        ratio += lineStep(p, n - 1 - k, k, columns) / (inside / (n - apart));
    }
    return ratio / 3;
}

// The strongest step between two neighbouring lines inside the picture (not across its
// wrap), and the strongest across the band's two edges.
double strongestLine(const TestPicture& p, bool columns)
{
    const int n = columns ? p.width : p.height;
    double strongest = 0;
    for (int i = 0; i + 1 < n; ++i)
        strongest = std::max(strongest, lineStep(p, i, i + 1, columns));
    return strongest;
}

double bandEdgeStep(const TestPicture& p, const Band& band, bool columns)
{
    const int n = columns ? p.width : p.height;
    const int first = columns ? band.left() : band.top(), end = n - (columns ? band.right() : band.bottom());
    // Between the band's last line and the first kept one, at each side.
    return std::max(lineStep(p, first - 1, first, columns), lineStep(p, end - 1, end, columns));
}

// The detail the band keeps, as bench/compare_seamless.py measures it: detail is the
// mean absolute Laplacian |4 L - the four neighbours| of the luminance (the texture's
// read across the wrap, the photo's from its own neighbours, its edges repeated). The
// band's lines across one wrap, in strips of 4, against the kept lines' strips: the
// least of the k band strips over the kept strips' 1 / (k + 1) quantile, as the least
// of k kept strips would fall there, since a photo's own strips differ.
double worstStripDetail(const TestPicture& texture, const TestPicture& photo, const Band& band, bool columns)
{
    const int n = columns ? photo.width : photo.height, m = columns ? photo.height : photo.width;
    const auto laplacian = [&](const TestPicture& p, int line, int i, bool wraps) {
        const auto at = [&](int a, int b) {
            a = wraps ? (a + n) % n : std::clamp(a, 0, n - 1);
            b = wraps ? (b + m) % m : std::clamp(b, 0, m - 1);
            return columns ? luminance(p, a, b) : luminance(p, b, a);
        };
        return std::abs(4 * at(line, i) - at(line - 1, i) - at(line + 1, i) - at(line, i - 1) - at(line, i + 1));
    };
    const auto strip = [&](const TestPicture& p, int first, int end, bool wraps) {
        double sum = 0;
        for (int line = first; line < end; ++line)
            for (int i = 0; i < m; ++i)
                sum += laplacian(p, line, i, wraps);
        return sum / (double(end - first) * m);
    };
    const int before = columns ? band.right() : band.bottom(), after = columns ? band.left() : band.top();
    // The band from its first line before the wrap, around it.
    double least = std::numeric_limits<double>::max();
    int k = 0;
    for (int i = 0; i < before + after; i += 4, ++k) {
        double sum = 0;
        const int end = std::min(before + after, i + 4);
        for (int j = i; j < end; ++j)
            sum += strip(texture, (n - before + j) % n, (n - before + j) % n + 1, true);
        least = std::min(least, sum / (end - i));
    }
    std::vector<double> kept;
    for (int line = after; line < n - before; line += 4)
        kept.push_back(strip(photo, line, std::min(n - before, line + 4), false));
    std::sort(kept.begin(), kept.end());
    // numpy's quantile: linear between the sorted values.
    const double at = double(kept.size() - 1) / (k + 1);
    const std::size_t low = std::size_t(at);
    const double quantile = kept[low] + (at - double(low)) * (kept[std::min(low + 1, kept.size() - 1)] - kept[low]);
    return least / quantile;
}

class PatchPhotos : public testing::TestWithParam<const char*> {};

TEST_P(PatchPhotos, WrapIsLikeAnyLineAndNotAMirror)
{
    const TestPicture photo = loadPhoto(GetParam());
    TestPicture texture = photo;
    ApplyPatch(PlanPatch(photo.view(), strengths(25, 25)), texture.view());
    for (const bool columns : {false, true}) {
        const char* axis = columns ? "left-right" : "top-bottom";
        const double step = wrapStep(texture, columns);
        EXPECT_GE(step, 0.75) << axis;
        EXPECT_LE(step, 1.25) << axis;
        EXPECT_GT(mirrorDistance(texture, columns), 0.6) << axis;
        // The band's calmest strip as detailed as the calmest of as many kept strips.
        EXPECT_GE(worstStripDetail(texture, photo, bandFor(photo.width, photo.height, 25, 25), columns), 0.98) << axis;
        // No frame line: the band's edges no stronger than the photo's own strongest line.
        EXPECT_LT(bandEdgeStep(texture, bandFor(photo.width, photo.height, 25, 25), columns),
                  std::max(strongestLine(photo, false), strongestLine(photo, true)))
            << axis;
    }
    // The oracle sees a mirror where there is one.
    TestPicture mirrored = photo;
    BlendEdges(mirrored.view(), 25, 25, VerticalEdge::Bottom, HorizontalEdge::Right);
    EXPECT_LT(mirrorDistance(mirrored, false), 0.4);
    EXPECT_LT(mirrorDistance(mirrored, true), 0.4);
}

INSTANTIATE_TEST_SUITE_P(Patch, PatchPhotos,
                         testing::Values("grass01", "pebbles01", "rock02", "sand01", "asphalt01", "bark01", "bark02",
                                         "stonewall01", "tiles01", "wallbrick01"));

// The sources as detailed as the kept picture they are drawn from: matching by the
// patches' difference alone drifts to calm patches, which differ little from anything
// (on these photos to 0.73-0.95 of the kept picture's detail, the upright planks the
// calmest). Detail: the mean absolute Laplacian of the luminance over a source's patch,
// against its mean over every centre a source may have.
class PatchSources : public testing::TestWithParam<const char*> {};

TEST_P(PatchSources, AreNoCalmerThanTheKeptPicture)
{
    const TestPicture photo = loadPhoto(GetParam());
    const PatchPlan plan = PlanPatch(photo.view(), strengths(25, 25));
    const Band band = bandFor(photo.width, photo.height, 25, 25);
    const int w = photo.width, h = photo.height, r = plan.radius;
    ASSERT_EQ(r, 3);
    std::vector<double> laplacian(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto at = [&](int a, int b) { return luminance(photo, std::clamp(a, 0, w - 1), std::clamp(b, 0, h - 1)); };
            laplacian[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                std::abs(4 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1));
        }
    const auto patchDetail = [&](int cx, int cy) {
        double sum = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                sum += laplacian[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        return sum;
    };
    double sources = 0;
    for (const PatchSource& s : plan.sources)
        sources += patchDetail(s.x, s.y);
    double kept = 0;
    int centres = 0;
    for (int y = band.top() + r; y < h - band.bottom() - r; ++y)
        for (int x = band.left() + r; x < w - band.right() - r; ++x, ++centres)
            kept += patchDetail(x, y);
    EXPECT_GE((sources / double(plan.sources.size())) / (kept / centres), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Patch, PatchSources,
                         testing::Values("grass01", "planks01", "rock02", "sand01", "bark01", "wallbrick01"));

// How far the mortar rows next to the top-bottom wrap lie from a period apart. A mortar
// row: the strongest step between neighbouring rows (the whole width's mean) within half
// a period either side, on the torus. Each pair of neighbouring mortar rows with one in
// the band across the wrap, or across the wrap itself, counts; the worst is returned.
double mortarOffWrap(const TestPicture& p, const Band& band, double period)
{
    const int h = p.height, half = int(period / 2);
    std::vector<double> step(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        step[std::size_t(y)] = lineStep(p, y, (y + 1) % h, false);
    std::vector<int> mortar;
    for (int y = 0; y < h; ++y) {
        bool strongest = true;
        for (int d = -half; d <= half; ++d) {
            const double other = step[std::size_t((y + d + h) % h)];
            // Of equal steps the first is the mortar row.
            strongest = strongest && (d < 0 ? other < step[std::size_t(y)] : other <= step[std::size_t(y)]);
        }
        if (strongest)
            mortar.push_back(y);
    }
    const auto inBand = [&](int y) { return y < band.top() || y >= h - band.bottom(); };
    double worst = 0;
    for (std::size_t i = 0; i < mortar.size(); ++i) {
        const bool last = i + 1 == mortar.size();
        const int a = mortar[i], b = last ? mortar[0] + h : mortar[i + 1];
        if (last || inBand(a) || inBand(b % h))
            worst = std::max(worst, std::abs(b - a - period));
    }
    return worst;
}

// With the region fitted to the pattern's period, a real brick wall's courses go on
// across the wrap: the mortar rows beside it lie a period apart within 2 pixels. (The
// photo's own courses stray up to 2.6 pixels from an even spacing, so this asks the
// band no more than the photo keeps.)
TEST(PatchTexture, KeepsBrickCoursesAcrossTheWrapWithThePeriodFitted)
{
    const TestPicture photo = loadPhoto("oa-streetbricks14");
    const RegionFit fit = FitRegion(photo.view(), {0, 0, double(photo.width), double(photo.height)});
    ASSERT_TRUE(fit.period.down.found());
    const int w = int(fit.region.width), h = int(fit.region.height);
    TestPicture region(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            region.set(x, y, photo.at(x + int(fit.region.left), y + int(fit.region.top)));
    // The tile's own period: its height is a whole number of courses.
    const double period = double(h) / double(std::lrint(h / fit.period.down.period));
    const Band band = bandFor(w, h, 25, 25);
    TestPicture texture = region;
    ApplyPatch(PlanPatch(region.view(), strengths(25, 25)), texture.view());
    EXPECT_LE(mortarOffWrap(texture, band, period), 2.0);
    // The oracle sees a course broken where there is one: the mirror blend doubles the
    // rows beside the wrap.
    TestPicture mirrored = region;
    BlendEdges(mirrored.view(), 25, 25, VerticalEdge::Bottom, HorizontalEdge::Right);
    EXPECT_GT(mortarOffWrap(mirrored, band, period), 2.0);
}

// ---------------------------------------------------------------------------------------
// Refusals

TEST(PatchTexture, RefusesBadArgumentsBeforeChangingAnything)
{
    const TestPicture photo = loadPhoto("sand01");
    const auto refused = [](const auto& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.kind() == EngineErrorKind::InvalidArgument;
        }
        return false;
    };
    for (const TextureSettings& bad : {strengths(-1, 25), strengths(25, 101), strengths(25, 25, -1)})
        EXPECT_TRUE(refused([&] { PlanPatch(photo.view(), bad); }));

    const PatchPlan good = PlanPatch(photo.view(), strengths(25, 25));
    PatchPlan otherSize = good, sourceInBand = good, short_ = good, otherBand = good, wide = good, nearBand = good;
    otherSize.width -= 1;
    sourceInBand.sources[7] = {0, 0};
    short_.sources.pop_back();
    otherBand.bandRows += 2;
    wide.radius = 4;
    nearBand.sources[3] = {good.bandColumns / 2 + 1, 100}; // its patch reaches into the band
    PatchPlan deepCut = good, fewCuts = good, copyInBand = good, fewCopies = good;
    deepCut.cuts[5] = 5;
    fewCuts.cuts.pop_back();
    copyInBand.copies.back() = {good.bandColumns / 2 - 1, 100}; // a band pixel, which the band may have changed
    fewCopies.copies.pop_back();
    TestPicture texture = photo;
    for (const PatchPlan* bad : {&otherSize, &sourceInBand, &short_, &otherBand, &wide, &nearBand, &deepCut, &fewCuts,
                                 &copyInBand, &fewCopies}) {
        EXPECT_TRUE(refused([&] { ApplyPatch(*bad, texture.view()); }));
        EXPECT_EQ(texture.bytes, photo.bytes);
    }

    // The run refuses a negative seed before it writes.
    TextureSettings settings = strengths(25, 25, -5);
    const CapturePlan capture = PlanTexture(photo.width, photo.height, {0, 0, 200, 176}, settings);
    TestPicture work(photo.width, photo.height), made(photo.width, photo.height);
    const TestPicture blank = work;
    EXPECT_TRUE(refused([&] { MakeTexture(photo.view(), capture, settings, work.view(), made.view()); }));
    EXPECT_EQ(work.bytes, blank.bytes);
    EXPECT_EQ(made.bytes, blank.bytes);
}

TEST(PatchTexture, NothingToDoForNoPixelsOrNoBand)
{
    EXPECT_TRUE(PlanPatch(ConstPictureView{}, strengths(25, 25)).sources.empty());
    ApplyPatch(PatchPlan{}, PictureView{});
    const TestPicture photo = loadPhoto("grass01");
    TestPicture texture = photo;
    const PatchPlan none = PlanPatch(photo.view(), strengths(0, 0));
    EXPECT_TRUE(none.sources.empty());
    ApplyPatch(none, texture.view());
    EXPECT_EQ(texture.bytes, photo.bytes);
}

} // namespace
} // namespace tess::test

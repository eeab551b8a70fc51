// The maps of a material through one run: one plan for every map, each map treated as
// what it is. A tracer map, whose every pixel names where it lies, tells where the run
// took each pixel of a texture from, so the other maps can be held against their inputs
// without repeating how a method decides.
#include "engine/cut_texture.h"
#include "engine/engine_error.h"
#include "engine/texture_run.h"

#include "layout_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <array>
#include <optional>
#include <random>
#include <vector>

namespace tess::test {
namespace {

// A picture the test owns, of any layout, rows packed.
struct Map {
    int width, height;
    PixelLayout layout;
    std::vector<std::uint8_t> bytes;

    Map(int width, int height, PixelLayout layout)
        : width(width), height(height), layout(layout),
          bytes(std::size_t(width) * std::size_t(height) * std::size_t(FactsOf(layout).pixelBytes()))
    {
    }
    PictureView view() { return {bytes.data(), width, height, std::ptrdiff_t(width) * pixelBytes(), layout}; }
    ConstPictureView view() const
    {
        return {bytes.data(), width, height, std::ptrdiff_t(width) * pixelBytes(), layout};
    }
    int pixelBytes() const { return FactsOf(layout).pixelBytes(); }
    int get(int x, int y, int lane) const
    {
        return sampleAt(bytes.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(pixelBytes()),
                        layout, lane);
    }
    void set(int x, int y, int lane, int value)
    {
        setSample(bytes.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(pixelBytes()),
                  layout, lane, value);
    }
};

Map randomMap(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    Map map(width, height, layout);
    std::mt19937 random(seed);
    for (std::uint8_t& byte : map.bytes)
        byte = std::uint8_t(random());
    return map;
}

// Red is x, green is y, blue a hash of both: a mix of two pixels almost never passes as
// a pixel of the tracer.
int hashOf(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 65537u + std::uint32_t(y) + 1;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return int(h & 0xffff);
}

Map tracer(int width, int height)
{
    Map map(width, height, PixelLayout::Rgbx16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            map.set(x, y, 0, x);
            map.set(x, y, 1, y);
            map.set(x, y, 2, hashOf(x, y));
        }
    return map;
}

// Where the pixel of a texture came from, or none where it is a mix.
std::optional<std::pair<int, int>> sourceOf(const Map& traced, int x, int y)
{
    const int sx = traced.get(x, y, 0), sy = traced.get(x, y, 1);
    if (sx >= traced.width || sy >= traced.height || traced.get(x, y, 2) != hashOf(sx, sy))
        return std::nullopt;
    return std::pair{sx, sy};
}

struct Made {
    std::vector<Map> work, textures;
};

Made makeMaterial(const std::vector<std::pair<const Map*, MapRole>>& maps, const TextureSettings& settings,
                  std::optional<std::pair<int, int>> resize = {})
{
    const Map& first = *maps.front().first;
    TextureSettings s = settings;
    if (resize) {
        s.resize = true;
        s.outputWidth = resize->first;
        s.outputHeight = resize->second;
    }
    const CapturePlan plan = PlanTexture(first.width, first.height, {0, 0, double(first.width), double(first.height)}, s);
    Made made;
    for (const auto& [map, role] : maps) {
        made.work.emplace_back(plan.workWidth, plan.workHeight, map->layout);
        made.textures.emplace_back(plan.workWidth, plan.workHeight, map->layout);
    }
    std::vector<MaterialMap> views;
    for (std::size_t i = 0; i < maps.size(); ++i)
        views.push_back({maps[i].first->view(), maps[i].second, made.work[i].view(), made.textures[i].view()});
    EXPECT_TRUE(MakeMaterial(views, plan, s));
    return made;
}

TextureSettings settingsFor(TextureMethod method, int strengthV = 40, int strengthH = 30)
{
    TextureSettings s;
    s.method = method;
    s.verticalStrength = strengthV;
    s.horizontalStrength = strengthH;
    return s;
}

// A lookup table of the samples, scrambled.
std::vector<int> scrambled(int levels, std::uint32_t seed)
{
    std::vector<int> table(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i)
        table[std::size_t(i)] = i;
    std::shuffle(table.begin(), table.end(), std::mt19937(seed));
    return table;
}

struct CutCase {
    const char* name;
    int width, height;
    int strengthV, strengthH;
    VerticalEdge vertical;
    HorizontalEdge horizontal;
};

class CutMaterial : public testing::TestWithParam<CutCase> {};

// B = f(A) pixel by pixel gives texture(B) = f(texture(A)) wherever the cut moved a
// whole pixel, and the pixels it mixed are the few of its feathers: at most two a line
// of each band.
TEST_P(CutMaterial, AFunctionOfAMapIsTheSameFunctionOfItsTexture)
{
    const CutCase& c = GetParam();
    const Map a = randomMap(c.width, c.height, PixelLayout::Bgrx8, 7);
    const std::vector<int> f = scrambled(256, 11);
    Map b(c.width, c.height, PixelLayout::Bgrx8);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int lane = 0; lane < 3; ++lane)
                b.set(x, y, lane, f[std::size_t(a.get(x, y, lane))]);
    const Map trace = tracer(c.width, c.height);
    TextureSettings s = settingsFor(TextureMethod::Cut, c.strengthV, c.strengthH);
    s.verticalEdge = c.vertical;
    s.horizontalEdge = c.horizontal;
    const Made made = makeMaterial({{&a, MapRole::Colour}, {&b, MapRole::Mask}, {&trace, MapRole::Mask}}, s);

    int mixed = 0, moved = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const auto source = sourceOf(made.textures[2], x, y);
            if (!source) {
                ++mixed;
                continue;
            }
            moved += *source != std::pair{x, y};
            for (int lane = 0; lane < 3; ++lane) {
                ASSERT_EQ(made.textures[0].get(x, y, lane), a.get(source->first, source->second, lane)) << x << "," << y;
                ASSERT_EQ(made.textures[1].get(x, y, lane), f[std::size_t(made.textures[0].get(x, y, lane))])
                    << x << "," << y;
            }
        }
    EXPECT_LE(mixed, 2 * (c.width + c.height));
    EXPECT_GT(moved, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, CutMaterial,
    testing::Values(CutCase{"BottomRight", 48, 40, 40, 30, VerticalEdge::Bottom, HorizontalEdge::Right},
                    CutCase{"TopLeftWhole", 33, 29, 100, 100, VerticalEdge::Top, HorizontalEdge::Left},
                    CutCase{"NarrowBands", 64, 16, 7, 5, VerticalEdge::Top, HorizontalEdge::Right},
                    CutCase{"OneAxis", 30, 30, 0, 60, VerticalEdge::Bottom, HorizontalEdge::Left}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The patch method copies every pixel it makes from a source the plan chose (it mixes
// none), so B = f(A) pixel by pixel gives texture(B) = f(texture(A)) at every pixel, and
// the tracer shows pixels taken from elsewhere.
TEST(PatchMaterial, AFunctionOfAMapIsTheSameFunctionOfItsTexture)
{
    for (const auto& [strengthV, strengthH] : {std::pair{40, 30}, std::pair{100, 100}, std::pair{0, 60}}) {
        const int w = 56, h = 44;
        const Map a = randomMap(w, h, PixelLayout::Bgrx8, 17);
        const std::vector<int> f = scrambled(256, 19);
        Map b(w, h, PixelLayout::Bgrx8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int lane = 0; lane < 3; ++lane)
                    b.set(x, y, lane, f[std::size_t(a.get(x, y, lane))]);
        const Map trace = tracer(w, h);
        const Made made = makeMaterial({{&a, MapRole::Colour}, {&b, MapRole::Mask}, {&trace, MapRole::Mask}},
                                       settingsFor(TextureMethod::Patch, strengthV, strengthH));
        int moved = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto source = sourceOf(made.textures[2], x, y);
                ASSERT_TRUE(source) << x << "," << y; // a copy, never a mix
                moved += *source != std::pair{x, y};
                for (int lane = 0; lane < 3; ++lane) {
                    ASSERT_EQ(made.textures[0].get(x, y, lane), a.get(source->first, source->second, lane));
                    ASSERT_EQ(made.textures[1].get(x, y, lane), f[std::size_t(made.textures[0].get(x, y, lane))])
                        << strengthV << " " << strengthH << " at " << x << "," << y;
                }
            }
        EXPECT_GT(moved, 0) << strengthV << " " << strengthH;
    }
}

class EveryMethod : public testing::TestWithParam<TextureMethod> {};

// A second map equal to the first, as a mask, is made exactly as the first: one plan,
// and a plain map applied as the picture is.
TEST_P(EveryMethod, AMaskCopyOfTheColourGetsTheSameTexture)
{
    for (const PixelLayout layout : kAllLayouts) {
        const Map a = randomMap(37, 23, layout, 3);
        const Made made = makeMaterial({{&a, MapRole::Colour}, {&a, MapRole::Mask}}, settingsFor(GetParam()));
        EXPECT_EQ(made.textures[0].bytes, made.textures[1].bytes) << nameOf(layout);
        EXPECT_EQ(made.work[0].bytes, a.bytes) << nameOf(layout);
    }
}

// A normal map of a gently rolling surface, its vectors encoded at the layout's depth.
Map normalMap(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    Map map(width, height, layout);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, 6.283);
    const double px = phase(random), py = phase(random);
    const LayoutFacts facts = FactsOf(layout);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double gx = 0.8 * std::cos(x * 0.37 + px) + 0.3 * std::sin(y * 0.11), gy = 0.7 * std::sin(y * 0.29 + py);
            const double n[3] = {-gx, -gy, 1.0};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const int lanes[3] = {facts.red, facts.green, facts.blue};
            for (int i = 0; i < 3; ++i)
                map.set(x, y, lanes[i], int(std::lrint((n[i] / length + 1) * 0.5 * facts.maxSample())));
            if (facts.hasAlpha())
                map.set(x, y, facts.alpha, facts.maxSample());
        }
    return map;
}

// The vector of a pixel of a normal map.
std::array<double, 3> normalAt(const Map& map, int x, int y)
{
    const LayoutFacts facts = FactsOf(map.layout);
    const int lanes[3] = {facts.red, facts.green, facts.blue};
    std::array<double, 3> n{};
    for (int i = 0; i < 3; ++i)
        n[std::size_t(i)] = 2.0 * map.get(x, y, lanes[i]) / facts.maxSample() - 1;
    return n;
}

TEST_P(EveryMethod, NormalsStayUnitLengthWithinALevel)
{
    const PixelLayout layouts[] = {PixelLayout::Bgrx8, PixelLayout::Rgba16};
    for (const PixelLayout layout : layouts)
        for (const bool resized : {false, true}) {
            const Map colour = randomMap(41, 35, PixelLayout::Bgrx8, 5);
            const Map normal = normalMap(41, 35, layout, 9);
            const Made made = makeMaterial({{&colour, MapRole::Colour}, {&normal, MapRole::NormalGl}},
                                           settingsFor(GetParam(), 50, 50),
                                           resized ? std::optional(std::pair{53, 29}) : std::nullopt);
            const double level = 2.0 / FactsOf(layout).maxSample();
            for (const Map* map : {&made.work[1], &made.textures[1]})
                for (int y = 0; y < map->height; ++y)
                    for (int x = 0; x < map->width; ++x) {
                        const auto n = normalAt(*map, x, y);
                        ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, level)
                            << nameOf(layout) << (resized ? " resized " : " ") << x << "," << y;
                    }
        }
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod,
                         testing::Values(TextureMethod::Mirror, TextureMethod::Smooth, TextureMethod::Cut,
                                         TextureMethod::Patch),
                         [](const testing::TestParamInfo<TextureMethod>& info) {
                             return std::string(MethodOf(info.param).name);
                         });

// Where the cut took a pixel from across the left-right mirror its X is negated, from
// across the top-bottom one its Y, from across both both; a pixel left in place is as it was.
TEST(NormalMaps, TheCutNegatesWhatItMirrors)
{
    for (const PixelLayout layout : {PixelLayout::Bgrx8, PixelLayout::Rgbx16}) {
        const int w = 40, h = 36;
        const Map colour = randomMap(w, h, PixelLayout::Bgrx8, 21);
        const Map normal = normalMap(w, h, layout, 4);
        const Map trace = tracer(w, h);
        const Made made = makeMaterial(
            {{&colour, MapRole::Colour}, {&normal, MapRole::NormalDx}, {&trace, MapRole::Mask}},
            settingsFor(TextureMethod::Cut, 50, 50));
        const LayoutFacts facts = FactsOf(layout);
        int seen[4] = {};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto source = sourceOf(made.textures[2], x, y);
                if (!source)
                    continue;
                const auto [sx, sy] = *source;
                const bool acrossX = sx != x, acrossY = sy != y;
                ASSERT_TRUE(!acrossX || sx == w - 1 - x);
                ASSERT_TRUE(!acrossY || sy == h - 1 - y);
                ++seen[int(acrossX) + 2 * int(acrossY)];
                const int red = normal.get(sx, sy, facts.red), green = normal.get(sx, sy, facts.green);
                EXPECT_EQ(made.textures[1].get(x, y, facts.red), acrossX ? facts.maxSample() - red : red);
                EXPECT_EQ(made.textures[1].get(x, y, facts.green), acrossY ? facts.maxSample() - green : green);
                EXPECT_EQ(made.textures[1].get(x, y, facts.blue), normal.get(sx, sy, facts.blue));
            }
        for (const int count : seen)
            EXPECT_GT(count, 0) << nameOf(layout);
    }
}

// The mirror's edge pixel is its partner's: across the left-right mirror with X negated.
TEST(NormalMaps, TheMirrorsEdgeIsItsPartnerMirrored)
{
    const int w = 30, h = 20;
    const Map colour = randomMap(w, h, PixelLayout::Bgrx8, 2);
    const Map normal = normalMap(w, h, PixelLayout::Rgbx16, 8);
    TextureSettings s = settingsFor(TextureMethod::Mirror, 0, 40);
    const Made made = makeMaterial({{&colour, MapRole::Colour}, {&normal, MapRole::NormalGl}}, s);
    for (int y = 0; y < h; ++y) {
        const auto edge = normalAt(made.textures[1], w - 1, y), partner = normalAt(normal, 0, y);
        EXPECT_NEAR(edge[0], -partner[0], 2.0 / 65535) << y;
        EXPECT_NEAR(edge[1], partner[1], 2.0 / 65535) << y;
        EXPECT_NEAR(edge[2], partner[2], 2.0 / 65535) << y;
    }
}

// A surface h(x, y) and its OpenGL normal map, n = (-dh/dx, -dh/dy, 1) made unit, the
// derivatives taken as central differences of the function itself.
double surface(double x, double y)
{
    return 2.5 * std::sin(0.31 * x + 0.7) + 1.5 * std::cos(0.23 * y - 0.4 * std::sin(0.1 * x));
}

std::array<double, 3> normalOf(const std::function<double(double, double)>& height, double x, double y)
{
    constexpr double e = 1e-4;
    const double gx = (height(x + e, y) - height(x - e, y)) / (2 * e);
    const double gy = (height(x, y + e) - height(x, y - e)) / (2 * e);
    const double length = std::sqrt(gx * gx + gy * gy + 1);
    return {-gx / length, -gy / length, 1 / length};
}

// Lambert's light from the upper left, over the normal.
double lit(const std::array<double, 3>& n)
{
    const double l[3] = {-0.6, -0.3, 0.742};
    const double length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    return std::max(0.0, (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / length);
}

// Wherever a method put a whole pixel from across a mirror, the texture's normal map lights
// as the surface it now shows: the original surface mirrored there, h(W - 1 - x, y) across
// the left-right mirror, h(x, H - 1 - y) across the top-bottom one, whose normals are found
// from that mirrored surface itself. For the cut, every pixel the tracer names; for the
// mirror blend, its edge column, which is its partner (the rows of its other band aside);
// the patch mirrors nothing, so its copies light as their sources.
TEST(NormalMaps, AMirroredNormalMapLightsAsTheMirroredSurface)
{
    const int w = 48, h = 40;
    Map normal(w, h, PixelLayout::Rgbx16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto n = normalOf(surface, x, y);
            for (int i = 0; i < 3; ++i)
                normal.set(x, y, i, int(std::lrint((n[std::size_t(i)] + 1) * 0.5 * 65535)));
        }
    const Map colour = randomMap(w, h, PixelLayout::Bgrx8, 31);
    const Map trace = tracer(w, h);
    const double level = 4.0 / 65535; // the light of a vector one level off in each lane
    for (const TextureMethod method : {TextureMethod::Cut, TextureMethod::Mirror, TextureMethod::Patch}) {
        const TextureSettings s = settingsFor(method, 50, 50);
        const Made made =
            makeMaterial({{&colour, MapRole::Colour}, {&normal, MapRole::NormalGl}, {&trace, MapRole::Mask}}, s);
        const int bandRows = BandWidth(s.verticalStrength, h);
        int checked = 0, mirrored = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto source = sourceOf(made.textures[2], x, y);
                const bool edge = method == TextureMethod::Mirror && x == w - 1 && y < h - bandRows;
                if (method == TextureMethod::Mirror ? !edge : !source)
                    continue;
                const auto [sx, sy] = method == TextureMethod::Mirror ? std::pair{0, y} : *source;
                const bool acrossX = sx == w - 1 - x && sx != x, acrossY = sy == h - 1 - y && sy != y;
                const bool mirroring = method != TextureMethod::Patch;
                const auto shown = [&](double u, double v) {
                    // The surface the texture shows near (x, y): the source's, mirrored where it was.
                    const double ox = mirroring && acrossX ? w - 1 - u : u + (sx - x);
                    const double oy = mirroring && acrossY ? h - 1 - v : v + (sy - y);
                    return surface(ox, oy);
                };
                const auto decoded = normalAt(made.textures[1], x, y);
                ASSERT_NEAR(lit(decoded), lit(normalOf(shown, x, y)), level)
                    << MethodOf(method).name << " at " << x << "," << y << " from " << sx << "," << sy;
                ++checked;
                mirrored += acrossX || acrossY;
            }
        EXPECT_GT(checked, 0) << MethodOf(method).name;
        if (method != TextureMethod::Patch) {
            EXPECT_GT(mirrored, 0) << MethodOf(method).name;
        }
    }
}

// With a height map the guide weighs it in: over a flat colour the cut then follows the
// height, where without one it could only take the first of equal paths.
TEST(MaterialGuide, AHeightMapSteersTheCut)
{
    const int w = 48, h = 48;
    Map flat(w, h, PixelLayout::Bgrx8);
    const Map height = randomMap(w, h, PixelLayout::Grey16, 13);
    const Map trace = tracer(w, h);
    const TextureSettings s = settingsFor(TextureMethod::Cut);
    const Made alone = makeMaterial({{&flat, MapRole::Colour}, {&trace, MapRole::Mask}}, s);
    const Made guided = makeMaterial({{&flat, MapRole::Colour}, {&height, MapRole::Height}, {&trace, MapRole::Mask}}, s);
    EXPECT_NE(alone.textures[1].bytes, guided.textures[2].bytes);
    const std::vector<MapRole> both{MapRole::Colour, MapRole::Height}, one{MapRole::Colour, MapRole::NormalGl};
    EXPECT_TRUE(GuideIsMade(TextureMethod::Cut, both));
    EXPECT_FALSE(GuideIsMade(TextureMethod::Cut, one));
    EXPECT_FALSE(GuideIsMade(TextureMethod::Mirror, both));
}

// A map the run cannot take is refused before any texture is written.
TEST(MaterialRefusals, OtherSizesAndGreyNormalsWriteNothing)
{
    const Map a = randomMap(20, 20, PixelLayout::Bgrx8, 1);
    const Map smaller = randomMap(20, 19, PixelLayout::Bgrx8, 2);
    const Map grey = randomMap(20, 20, PixelLayout::Grey16, 3);
    const TextureSettings s = settingsFor(TextureMethod::Cut);
    const CapturePlan plan = PlanTexture(20, 20, {0, 0, 20, 20}, s);
    for (const auto& [other, role] : {std::pair{&smaller, MapRole::Mask}, std::pair{&grey, MapRole::NormalGl}}) {
        Map work0(20, 20, a.layout), texture0(20, 20, a.layout), work1(20, 20, other->layout),
            texture1(20, 20, other->layout);
        const std::vector<MaterialMap> maps{{a.view(), MapRole::Colour, work0.view(), texture0.view()},
                                            {other->view(), role, work1.view(), texture1.view()}};
        try {
            MakeMaterial(maps, plan, s);
            ADD_FAILURE() << "not refused";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineErrorKind::InvalidArgument);
        }
        EXPECT_EQ(texture0.bytes, std::vector<std::uint8_t>(texture0.bytes.size()));
        EXPECT_EQ(work0.bytes, std::vector<std::uint8_t>(work0.bytes.size()));
    }
}

// A decision is applied only by its own method, and only to maps of the size it was made for.
TEST(MethodPlans, ADecisionFitsItsMethodAndItsSize)
{
    const Map a = randomMap(20, 16, PixelLayout::Bgrx8, 1);
    Map other = randomMap(20, 15, PixelLayout::Bgrx8, 2), same = a;
    const TextureSettings s = settingsFor(TextureMethod::Cut);
    const MethodPlan cut = MethodOf(TextureMethod::Cut).plan(a.view(), s, 1);
    const auto refused = [&](auto apply) {
        try {
            apply();
        } catch (const EngineError& error) {
            return error.kind() == EngineErrorKind::InvalidArgument;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { MethodOf(TextureMethod::Mirror).apply(same.view(), MapRole::Colour, cut, s, InstructionSet::Portable, 1); }));
    EXPECT_TRUE(refused([&] { MethodOf(TextureMethod::Cut).apply(other.view(), MapRole::Colour, cut, s, InstructionSet::Portable, 1); }));
    EXPECT_EQ(same.bytes, a.bytes);
    MethodOf(TextureMethod::Cut).apply(same.view(), MapRole::Colour, cut, s, InstructionSet::Portable, 1);
    Map whole = a;
    CutEdges(whole.view(), s.verticalStrength, s.horizontalStrength, s.verticalEdge, s.horizontalEdge);
    EXPECT_EQ(same.bytes, whole.bytes);
}

} // namespace
} // namespace tess::test

/*
 * Checks the in-place edge blend against three kinds of evidence: small pictures worked by hand, a
 * pixel-by-pixel formula that never calls the engine's blend, and properties such as outer columns
 * and rows that end up equal. The usual path is to build a picture, keep a copy or compute the
 * expected pixels first, blend in place, then compare. Expected pixels must come from the
 * untouched picture, because the blend overwrites its input. Many tests repeat the comparison for
 * each instruction set the machine offers, so the vector code is held to the same rounding as the
 * portable code. Hand-written columns and the reference count rows from the bottom, while pictures
 * are indexed from the top, so helpers convert between the two.
 */
#include "engine/blend_edges.h"

#include "blend_reference.h"
#include "engine/engine_error.h"
#include "test_pictures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

namespace tess::test {
namespace {

// Builds a picture one row high with blue, green and the X byte at 0. Values must lie in 0..255,
// since the cast to a byte would wrap anything larger.
TestPicture rowOfReds(const std::vector<int>& reds)
{
    TestPicture picture(int(reds.size()), 1);
    for (std::size_t x = 0; x < reds.size(); ++x)
        picture.set(int(x), 0, {0, 0, std::uint8_t(reds[x]), 0});
    return picture;
}

// The first value is the picture's bottom pixel.
TestPicture columnOfReds(const std::vector<int>& redsBottomUp)
{
    const int height = int(redsBottomUp.size());
    TestPicture picture(1, height);
    // List index y lands in picture row height - 1 - y: of {10, 20, 30, 40}, the 10 goes to row 3,
    // the bottom, and the 40 to row 0.
    for (int y = 0; y < height; ++y)
        picture.set(0, height - 1 - y, {0, 0, std::uint8_t(redsBottomUp[std::size_t(y)]), 0});
    return picture;
}

// Left to right along the rows, from the bottom row up.
std::vector<int> redsBottomUp(ConstPictureView view)
{
    // For a single row or a single column this gives back the order of the list that rowOfReds()
    // or columnOfReds() took, so a blended picture can be compared directly with a case's numbers.
    std::vector<int> reds;
    for (int y = view.height - 1; y >= 0; --y)
        for (int x = 0; x < view.width; ++x)
            reds.push_back(pixelOf(view, x, y)[2]);
    return reds;
}

// Portable is tested on every machine. Avx2 joins only where it is reported available, so a run on
// a machine without it passes without having exercised that code.
std::vector<InstructionSet> availableSets()
{
    std::vector<InstructionSet> sets{InstructionSet::Portable};
    if (InstructionSetAvailable(InstructionSet::Avx2))
        sets.push_back(InstructionSet::Avx2);
    return sets;
}

std::vector<Bgrx> referenceResult(ConstPictureView picture, int strengthV, int strengthH, VerticalEdge v,
                                  HorizontalEdge h)
{
    // The reference works on its own bottom-up copy, so the picture passed in stays as it was. The
    // result is turned back to top-down order to line up with pixelsOf().
    BottomUpPixels expected = bottomUpPixelsOf(picture);
    referenceBlend(expected, strengthV, strengthH, v, h);
    return topDownPixelsOf(expected);
}

TEST(BandWidthTest, RoundsHalfToEven)
{
    struct Case {
        int strength, side, band;
    };
    // The band is strength / 100 * 0.5 * side, and only exact halves tell the rounding rules
    // apart: 25% of 100 gives 12.5 and goes down to 12, 25% of 300 gives 37.5 and goes up to 38.
    // At 100% a side of 1 gives 0.5, hence 0, so a side one pixel long has no band even at full
    // strength.
    for (const Case c : {Case{25, 256, 32}, Case{25, 100, 12}, Case{25, 300, 38}, Case{25, 3, 0},
                         Case{100, 256, 128}, Case{1, 256, 1}, Case{100, 7, 4}, Case{100, 5, 2},
                         Case{100, 4, 2}, Case{100, 1, 0}, Case{0, 4096, 0}, Case{50, 8, 2}})
        EXPECT_EQ(BandWidth(c.strength, c.side), c.band) << c.strength << "% of " << c.side;
}

// The worked examples, red channel, on every instruction set and in every layout.
TEST(BlendEdgesTest, WorkedExamples)
{
    struct Case {
        const char* name;
        bool row;
        int strength;
        VerticalEdge v;
        HorizontalEdge h;
        std::vector<int> before, after; // left to right, or bottom up
    };
    // Traced for "row, Left": 50% of 8 columns is a band of 2. Column 0 takes its partner, 80;
    // column 1 takes half of 20 and half of 70, 45; column 2 has weight 1 on itself and stays 30.
    // With width 7 the band is 4 and reaches the middle column, which is its own partner and so
    // keeps 40; that is why only three columns change.
    const Case cases[] = {
        {"row, Left", true, 50, VerticalEdge::Bottom, HorizontalEdge::Left,
         {10, 20, 30, 40, 50, 60, 70, 80}, {80, 45, 30, 40, 50, 60, 70, 80}},
        {"row, Right", true, 50, VerticalEdge::Bottom, HorizontalEdge::Right,
         {10, 20, 30, 40, 50, 60, 70, 80}, {10, 20, 30, 40, 50, 60, 45, 10}},
        {"column, Top", false, 100, VerticalEdge::Top, HorizontalEdge::Left, {10, 20, 30, 40}, {10, 20, 25, 10}},
        {"column, Bottom", false, 100, VerticalEdge::Bottom, HorizontalEdge::Left, {10, 20, 30, 40}, {40, 25, 30, 40}},
        {"44.5 goes down", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left, {0, 20, 69, 71}, {71, 44, 69, 71}},
        {"45.5 goes up", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left, {0, 20, 71, 69}, {69, 46, 71, 69}},
        {"width 4, Left", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left, {1, 2, 9, 200}, {200, 6, 9, 200}},
        {"width 7: three columns change", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left,
         {10, 20, 30, 40, 50, 60, 70}, {70, 50, 40, 40, 50, 60, 70}},
        {"width 5: two columns change", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left,
         {10, 20, 30, 40, 50}, {50, 30, 30, 40, 50}},
        {"one pixel wide", true, 100, VerticalEdge::Bottom, HorizontalEdge::Left, {33}, {33}},
    };
    for (const InstructionSet set : availableSets()) {
        for (const Layout layout : kLayouts) {
            for (const Case& c : cases) {
                // The blend works in place, so each combination needs a newly placed picture.
                PlacedPicture picture(c.row ? rowOfReds(c.before) : columnOfReds(c.before), layout);
                const std::vector<Bgrx> expected =
                    pixelsOf(c.row ? rowOfReds(c.after).view() : columnOfReds(c.after).view());
                // The same strength can go to both axes because each example is one pixel thick
                // across its blend: that side's band rounds to 0 and its pass does nothing.
                BlendEdges(picture.view(), c.strength, c.strength, c.v, c.h, set);
                EXPECT_EQ(redsBottomUp(picture.view()), c.after)
                    << c.name << ", " << nameOf(layout) << ", instruction set " << int(set);
                // The check above reads only red. This one compares all the bytes of the
                // surrounding buffer, so a write to an X byte, the padding or a neighbouring pixel
                // fails as well.
                EXPECT_EQ(picture.hostBytes(), picture.hostHolding(expected))
                    << c.name << ", " << nameOf(layout) << ": only the picture's blue, green and red change";
            }
        }
    }
}

// (17 * 1) / 6 + (5 / 6) * 14 lies just above 14.5, (1 / 6) * 17 + (5 / 6) * 14 exactly
// on it: the Top pass keeps its own form of the first term, so it gives 15 where the
// Bottom pass gives 14 on the same pair of values.
TEST(BlendEdgesTest, TopPassUsesItsOwnFormOfTheFirstTerm)
{
    // Guards the premise of the test: if double arithmetic rounded both forms to the same integer
    // here, the cases below could not tell one form from the other.
    ASSERT_NE(std::nearbyint(double(17 * 1) / 6 + (5.0 / 6) * 14), std::nearbyint((1.0 / 6) * 17 + (5.0 / 6) * 14));
    struct Case {
        VerticalEdge edge;
        int ownY, partnerY, expected; // counted from the bottom
    };
    for (const InstructionSet set : availableSets()) {
        for (const Case c : {Case{VerticalEdge::Top, 10, 1, 15}, Case{VerticalEdge::Bottom, 1, 10, 14}}) {
            // The pair sits at mirrored heights 1 and 10 of 12, one step in from either end. The
            // pixel named by ownY is always the one inside the blended band, and its partner lies
            // outside it and keeps its 14. The other pixels hold 100, so taking a wrong partner
            // gives a result far from 14 or 15.
            std::vector<int> reds(12, 100);
            reds[std::size_t(c.ownY)] = 17;
            reds[std::size_t(c.partnerY)] = 14;
            TestPicture picture = columnOfReds(reds); // height 12 at 100%: a band of 6, d = 1
            BlendEdges(picture.view(), 100, 100, c.edge, HorizontalEdge::Left, set);
            EXPECT_EQ(redsBottomUp(picture.view())[std::size_t(c.ownY)], c.expected)
                << (c.edge == VerticalEdge::Top ? "Top" : "Bottom");
        }
    }
}

// 1% of 256 columns is 1.28, a band of 1. At d = 0 the partner has the whole weight and at d = 1
// the pixel itself has it, so column 0 becomes a copy of column 255 and nothing else moves. The
// vertical strength of 0 keeps the rows out of it.
TEST(BlendEdgesTest, StrengthOneOn256ColumnsCopiesOnlyTheEdgeColumn)
{
    TestPicture picture = noisePicture(256, 3, 21);
    const TestPicture before = picture;
    BlendEdges(picture.view(), 0, 1, VerticalEdge::Bottom, HorizontalEdge::Left);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            Bgrx expected = before.at(x == 0 ? 255 : x, y);
            // Only blue, green and red are copied from the partner; the X byte stays with its own
            // pixel.
            expected[3] = before.at(x, y)[3];
            EXPECT_EQ(picture.at(x, y), expected) << x << ',' << y;
        }
    }
}

// Follows one value through both passes in the reference's order: the horizontal pass copies (8,
// 5) to (0, 5), then the vertical pass copies (0, 5) to (0, 0). Both bands are 2 here, so at d = 0
// each pass takes its partner whole.
TEST(BlendEdgesTest, LeftAndTopCornerEndsWithTheBottomRightPixel)
{
    TestPicture picture = noisePicture(9, 6, 22);
    const TestPicture before = picture;
    BlendEdges(picture.view(), 50, 50, VerticalEdge::Top, HorizontalEdge::Left);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.at(0, 0)[c], before.at(8, 5)[c]) << "channel " << c;
    EXPECT_EQ(picture.at(0, 0)[3], before.at(0, 0)[3]) << "the X byte stays its own";
}

// A band of 0 must skip the pass altogether: the weight at d = 0 would be 0 / 0. The expected
// picture therefore comes from the horizontal pass alone, with a band of 12 for 60% of 40 columns.
TEST(BlendEdgesTest, ZeroVerticalBandLeavesRowsToTheHorizontalPass)
{
    TestPicture picture = noisePicture(40, 5, 23);
    BottomUpPixels expected = bottomUpPixelsOf(picture.view());
    referencePass(expected, referenceBand(60, 39), true, true, false);
    BlendEdges(picture.view(), 10, 60, VerticalEdge::Top, HorizontalEdge::Right); // 10% of 5 rows is 0.25
    EXPECT_EQ(pixelsOf(picture.view()), topDownPixelsOf(expected));
}

// The two weights add up to 1, so equal partners must give back their own value after rounding.
// The channels hold 97, 98 and 99, different from each other, so mixing up channels shows too.
TEST(BlendEdgesTest, ConstantPictureStaysConstant)
{
    for (const InstructionSet set : availableSets()) {
        TestPicture picture(31, 21);
        for (std::size_t i = 0; i < picture.bytes.size(); ++i)
            picture.bytes[i] = std::uint8_t(i % 4 == 3 ? 0xFF : 97 + i % 4);
        const std::vector<std::uint8_t> before = picture.bytes;
        BlendEdges(picture.view(), 100, 100, VerticalEdge::Top, HorizontalEdge::Right, set);
        EXPECT_EQ(picture.bytes, before);
    }
}

// The three pairs put the vertical strength, the horizontal strength and then both out of range,
// so each axis has to be checked by itself. The limits 0 and 100 are accepted.
TEST(BlendEdgesTest, RefusesStrengthsOutsidePercentAndChangesNothing)
{
    TestPicture picture = noisePicture(8, 8, 24);
    const std::vector<std::uint8_t> before = picture.bytes;
    for (const auto& [v, h] : {std::pair{101, 25}, std::pair{25, -1}, std::pair{400, 400}}) {
        EXPECT_THROW(BlendEdges(picture.view(), v, h, VerticalEdge::Top, HorizontalEdge::Left), EngineError);
        EXPECT_THROW(CheckBlendArguments(v, h, InstructionSet::Portable), EngineError);
    }
    EXPECT_EQ(picture.bytes, before);
    EXPECT_NO_THROW(CheckBlendArguments(0, 100, InstructionSet::Portable));
}

// Covers a default view, a width of 0 and a height of 0. The last two point at a single byte, so a
// pixel written in spite of the empty size would change it.
TEST(BlendEdgesTest, ViewWithoutPixelsIsLeftAlone)
{
    std::uint8_t byte = 7;
    for (const PictureView view : {PictureView(), PictureView(&byte, 0, 1, 4), PictureView(&byte, 1, 0, 4)})
        EXPECT_NO_THROW(BlendEdges(view, 50, 50, VerticalEdge::Top, HorizontalEdge::Left));
    EXPECT_EQ(byte, 7);
}

// Random pictures of odd and even sizes, every edge combination and strength, against
// the formula written out.
class BlendEdgesInvariants
    : public testing::TestWithParam<std::tuple<std::pair<int, int>, int, VerticalEdge, HorizontalEdge>> {};

// Compares each instruction set with the reference first, then examines the reference's own
// result. As the two are equal by then, the X byte and seam checks hold for the engine's output as
// well.
TEST_P(BlendEdgesInvariants, MatchTheFormulaAndMeetWithoutASeam)
{
    const auto [size, strength, v, h] = GetParam();
    // Plain names, not a structured binding: clang before 16 cannot capture one in a lambda.
    const int width = size.first, height = size.second;
    const TestPicture original = noisePicture(width, height, std::uint32_t(width * 1000 + height + strength));
    // A different strength on each axis catches one axis reading the other's.
    const int strengthV = std::max(0, strength - 1);
    const std::vector<Bgrx> expected = referenceResult(original.view(), strengthV, strength, v, h);

    for (const InstructionSet set : availableSets()) {
        TestPicture picture = original;
        BlendEdges(picture.view(), strengthV, strength, v, h, set);
        ASSERT_EQ(pixelsOf(picture.view()), expected) << "instruction set " << int(set);
    }

    const std::vector<Bgrx> originalPixels = pixelsOf(original.view());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i][3], originalPixels[i][3]) << "X byte of pixel " << i;

    // Outer lines meet only where a pass runs, so a band of 0 on either axis ends the test here.
    // For 2 x 2 at 50% the band is 0.5, rounded to 0; at strengths 100 and 99 both bands are 1 and
    // the checks below run.
    if (referenceBand(strength, width - 1) < 1 || referenceBand(strengthV, height - 1) < 1)
        return;
    const auto at = [&](int x, int y) { return expected[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
    for (int c = 0; c < 3; ++c) {
        // The horizontal pass makes the outer columns equal by copying the partner at d = 0. The
        // vertical pass keeps them equal, since in any row both columns then blend the same two
        // values with the same weights.
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(at(0, y)[c], at(width - 1, y)[c]) << "outer columns, row " << y;
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(at(x, 0)[c], at(x, height - 1)[c]) << "outer rows, column " << x;
    }
}

// GoogleTest needs names that are unique and made of letters, digits and underscores. All the
// parameters go into the name, for example 8x6_25_TopLeft, so a value added to the lists below
// still gets a name of its own.
std::string invariantCaseName(const testing::TestParamInfo<BlendEdgesInvariants::ParamType>& info)
{
    const auto& [size, strength, v, h] = info.param;
    return std::to_string(size.first) + "x" + std::to_string(size.second) + "_" + std::to_string(strength)
        + (v == VerticalEdge::Top ? "_Top" : "_Bottom") + (h == HorizontalEdge::Left ? "Left" : "Right");
}

// Combines 9 sizes, 6 strengths and 4 edge pairs into 216 cases. Sides of 1 and 2 exercise bands
// that round to 0, and the odd sides have a middle line that is its own partner.
INSTANTIATE_TEST_SUITE_P(
    RandomPictures, BlendEdgesInvariants,
    testing::Combine(testing::Values(std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2},
                                     std::pair{5, 3}, std::pair{8, 6}, std::pair{17, 10}, std::pair{64, 33},
                                     std::pair{256, 255}),
                     testing::Values(0, 1, 25, 50, 99, 100),
                     testing::Values(VerticalEdge::Top, VerticalEdge::Bottom),
                     testing::Values(HorizontalEdge::Left, HorizontalEdge::Right)),
    invariantCaseName);

// The same random pictures with padded rows, as rectangles inside larger pictures, and
// stored bottom-up: the blend follows the view's rows and writes nothing outside its pixels.
class BlendEdgesLayouts : public testing::TestWithParam<std::tuple<Layout, VerticalEdge, HorizontalEdge>> {};

// The sizes 1 x 6 and 7 x 1 each leave one axis without a band, so each pass also runs alone.
// Comparing the whole host buffer, not just the view, is what catches writes into padding or
// neighbouring pixels.
TEST_P(BlendEdgesLayouts, FollowTheViewsRowsAndWriteNothingElse)
{
    const auto [layout, v, h] = GetParam();
    for (const auto& [width, height] : {std::pair{1, 6}, std::pair{7, 1}, std::pair{13, 11}, std::pair{64, 33}}) {
        const TestPicture original = noisePicture(width, height, std::uint32_t(width * 7 + height));
        const std::vector<Bgrx> expected = referenceResult(original.view(), 60, 100, v, h);
        for (const InstructionSet set : availableSets()) {
            PlacedPicture picture(original, layout);
            BlendEdges(picture.view(), 60, 100, v, h, set);
            ASSERT_EQ(picture.hostBytes(), picture.hostHolding(expected))
                << width << 'x' << height << ", instruction set " << int(set);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlendEdgesLayouts,
                         testing::Combine(testing::Values(Layout::Padded, Layout::Inside, Layout::BottomUp),
                                          testing::Values(VerticalEdge::Top, VerticalEdge::Bottom),
                                          testing::Values(HorizontalEdge::Left, HorizontalEdge::Right)));

// Every layout against the formula written out at its sample size, with the colours
// premultiplied where there is alpha, on pictures placed every way and on every
// instruction set: only the colour and alpha samples of the bands change, X samples and
// everything around the view stay.
class BlendEdgesPixelLayouts
    : public testing::TestWithParam<std::tuple<PixelLayout, Layout, VerticalEdge, HorizontalEdge>> {};

// The vertical strength is 10 below the horizontal one, so swapped axes show up: 64 columns at 37%
// give a band of 12, and 33 rows at 27% a band of 4. A strength below 10 added to the list would
// make the vertical one negative, which the blend refuses.
TEST_P(BlendEdgesPixelLayouts, MatchTheFormulaAtTheirSampleSize)
{
    const auto [pixelLayout, placement, v, h] = GetParam();
    for (const auto& [width, height] : {std::pair{1, 6}, std::pair{7, 1}, std::pair{13, 11}, std::pair{64, 33}}) {
        for (const int strength : {37, 100}) {
            const SamplePicture original =
                randomSamples(width, height, pixelLayout, std::uint32_t(width * 31 + height + strength));
            // The reference also blends in place, so it gets a copy, and the original stays
            // available for placing a new picture for each instruction set.
            SamplePicture expected = original;
            referenceLayoutBlend(expected, strength - 10, strength, v, h);
            for (const InstructionSet set : availableSets()) {
                PlacedSamples picture(original, placement);
                BlendEdges(picture.view(), strength - 10, strength, v, h, set);
                ASSERT_EQ(picture.bytes(), picture.holding(expected))
                    << width << 'x' << height << " at " << strength << ", instruction set " << int(set);
            }
        }
    }
}

std::string pixelLayoutCaseName(const testing::TestParamInfo<BlendEdgesPixelLayouts::ParamType>& info)
{
    const auto& [pixelLayout, placement, v, h] = info.param;
    return nameOf(pixelLayout) + "_" + std::to_string(int(placement)) + (v == VerticalEdge::Top ? "_Top" : "_Bottom")
        + (h == HorizontalEdge::Left ? "Left" : "Right");
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlendEdgesPixelLayouts,
                         testing::Combine(testing::ValuesIn(kNewLayouts), testing::ValuesIn(kLayouts),
                                          testing::Values(VerticalEdge::Top, VerticalEdge::Bottom),
                                          testing::Values(HorizontalEdge::Left, HorizontalEdge::Right)),
                         pixelLayoutCaseName);

// Where alpha is full everywhere, the layouts with alpha give the colours of those
// without: Bgra8 those of Bgrx8 (its own kernels, on every instruction set), Rgba16
// those of Rgbx16.
TEST(BlendEdgesTest, OpaqueAlphaGivesTheColoursOfTheOpaqueLayout)
{
    // With equal alphas the premultiplied formula reduces to the plain one, so full alpha must not
    // alter any colour, not even by rounding.
    struct Case {
        PixelLayout withAlpha, without;
    };
    for (const Case c : {Case{PixelLayout::Bgra8, PixelLayout::Bgrx8}, Case{PixelLayout::Rgba16, PixelLayout::Rgbx16}}) {
        SamplePicture opaque = randomSamples(41, 29, c.without, 5);
        SamplePicture withAlpha(41, 29, c.withAlpha);
        for (std::size_t i = 0; i < opaque.pixels.size(); ++i) {
            withAlpha.pixels[i] = opaque.pixels[i];
            withAlpha.pixels[i][3] = FactsOf(c.withAlpha).maxSample();
        }
        for (const InstructionSet set : availableSets()) {
            // The two pictures are also stored differently, one with padded rows and one
            // bottom-up, so the colours must agree regardless of how the rows lie in memory.
            PlacedSamples a(opaque, Layout::Padded), b(withAlpha, Layout::BottomUp);
            BlendEdges(a.view(), 70, 45, VerticalEdge::Top, HorizontalEdge::Left, set);
            BlendEdges(b.view(), 70, 45, VerticalEdge::Top, HorizontalEdge::Left, set);
            SamplePicture got = b.samples(), want = a.samples();
            for (std::size_t i = 0; i < got.pixels.size(); ++i) {
                // Alpha is checked before it is cleared. Lane 3 of the opaque layout holds random
                // X samples that the blend leaves alone, so both sides are set to 0 there to leave
                // only the colours to compare.
                ASSERT_EQ(got.pixels[i][3], FactsOf(c.withAlpha).maxSample());
                got.pixels[i][3] = want.pixels[i][3] = 0;
            }
            got.layout = want.layout;
            EXPECT_EQ(got, want) << nameOf(c.withAlpha) << ", instruction set " << int(set);
        }
    }
}

// A row whose right half is invisible green and left half opaque red, blended at the
// Left edge at 100 %: the left pixels keep their red, as visible, and only their alpha
// falls towards the invisible partner's; the edge pixel becomes its partner whole.
TEST(BlendEdgesTest, InvisiblePixelsLendNoColour)
{
    // Eight columns at 100% give a band of 4. At d = 1 the 16-bit alpha is a quarter of 65535,
    // 16383.75, rounded to 16384; at d = 2 it is 32767.5, which goes to the even 32768. The
    // invisible partner adds nothing to the premultiplied colour, and dividing by the blended
    // alpha brings back the red of 50000. Blending the colours without alpha would give a red of
    // 12500 and a strong green at d = 1.
    struct Case {
        PixelLayout layout;
        int red, green, blue; // of the opaque half; the invisible half is (0, max, 0)
        std::vector<int> alphas; // expected, d = 0 .. 3
    };
    for (const Case& c : {Case{PixelLayout::Rgba16, 50000, 1000, 2000, {0, 16384, 32768, 49151}},
                          Case{PixelLayout::Bgra8, 200, 10, 20, {0, 64, 128, 191}}}) {
        const LayoutFacts facts = FactsOf(c.layout);
        const int max = facts.maxSample();
        SamplePicture row(8, 1, c.layout);
        for (int x = 0; x < 8; ++x) {
            Samples4& pixel = row.at(x, 0);
            const bool visible = x < 4;
            pixel[std::size_t(facts.red)] = visible ? c.red : 0;
            pixel[std::size_t(facts.green)] = visible ? c.green : max;
            pixel[std::size_t(facts.blue)] = visible ? c.blue : 0;
            pixel[std::size_t(facts.alpha)] = visible ? max : 0;
        }
        SamplePicture expected = row;
        // At d = 0 the pixel's own weight is 0 and the partner's alpha is 0, so the divisor is 0
        // and the plain formula applies. It copies the partner's green along with its zero alpha,
        // which is why the whole pixel is expected here and the loop below starts at 1.
        expected.at(0, 0) = row.at(7, 0);
        for (int d = 1; d < 4; ++d)
            expected.at(d, 0)[std::size_t(facts.alpha)] = c.alphas[std::size_t(d)];
        PlacedSamples picture(row, Layout::Padded);
        BlendEdges(picture.view(), 100, 100, VerticalEdge::Bottom, HorizontalEdge::Left);
        EXPECT_EQ(picture.samples(), expected) << nameOf(c.layout);
    }
}

} // namespace
} // namespace tess::test

#include "engine/blend_edges.h"

#include "engine/engine_error.h"
#include "test_pictures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

namespace tess::test {
namespace {

// The blending formula as written, one pixel at a time, every partner taken from a
// copy of the buffer made at the start of the pass.
void referencePass(BottomUpBgrxBuffer& buffer, int band, bool horizontal, bool farEdge, bool topForm)
{
    const BottomUpBgrxBuffer start = copyOf(buffer);
    const int maxX = buffer.maxX(), maxY = buffer.maxY();
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 0; x <= maxX; ++x) {
            const int d = horizontal ? (farEdge ? maxX - x : x) : (farEdge ? maxY - y : y);
            if (d > band || band == 0)
                continue; // outside the band, or the 0/0 write that is skipped
            const int px = horizontal ? maxX - x : x;
            const int py = horizontal ? y : maxY - y;
            for (int c = 2; c >= 0; --c) {
                const int own = start.at(c, x, y);
                const int partner = start.at(c, px, py);
                const double t1 = topForm ? double(own * d) / double(band) : (double(d) / double(band)) * own;
                const double t2 = (double(band - d) / double(band)) * partner;
                buffer.at(c, x, y) = std::uint8_t(std::nearbyint(t1 + t2));
            }
        }
    }
}

void referenceBlend(BottomUpBgrxBuffer& buffer, int strengthV, int strengthH, VerticalEdge v, HorizontalEdge h)
{
    referencePass(buffer, BandWidth(strengthH, buffer.maxX()), true, h == HorizontalEdge::Right, false);
    referencePass(buffer, BandWidth(strengthV, buffer.maxY()), false, v == VerticalEdge::Top, v == VerticalEdge::Top);
}

BottomUpBgrxBuffer rowOfReds(const std::vector<int>& reds)
{
    BottomUpBgrxBuffer buffer = BottomUpBgrxBuffer::allocate(int(reds.size()) - 1, 0);
    for (std::size_t x = 0; x < reds.size(); ++x)
        buffer.at(2, int(x), 0) = std::uint8_t(reds[x]);
    return buffer;
}

BottomUpBgrxBuffer columnOfReds(const std::vector<int>& redsBottomUp)
{
    BottomUpBgrxBuffer buffer = BottomUpBgrxBuffer::allocate(0, int(redsBottomUp.size()) - 1);
    for (std::size_t y = 0; y < redsBottomUp.size(); ++y)
        buffer.at(2, 0, int(y)) = std::uint8_t(redsBottomUp[y]);
    return buffer;
}

std::vector<int> redsOf(const BottomUpBgrxBuffer& buffer)
{
    std::vector<int> reds;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            reds.push_back(buffer.at(2, x, y));
    return reds;
}

std::vector<InstructionSet> availableSets()
{
    std::vector<InstructionSet> sets{InstructionSet::Portable};
    if (InstructionSetAvailable(InstructionSet::Avx2))
        sets.push_back(InstructionSet::Avx2);
    return sets;
}

TEST(BandWidthTest, RoundsHalfToEven)
{
    struct Case {
        int strength, maxIndex, band;
    };
    for (const Case c : {Case{25, 255, 32}, Case{25, 99, 12}, Case{25, 299, 38}, Case{25, 2, 0},
                         Case{100, 255, 128}, Case{1, 255, 1}, Case{100, 6, 4}, Case{100, 4, 2},
                         Case{100, 3, 2}, Case{100, 0, 0}, Case{0, 4095, 0}, Case{50, 7, 2}})
        EXPECT_EQ(BandWidth(c.strength, c.maxIndex), c.band) << c.strength << "% of " << c.maxIndex + 1;
}

// The worked examples, red channel, on every instruction set.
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
        for (const Case& c : cases) {
            BottomUpBgrxBuffer buffer = c.row ? rowOfReds(c.before) : columnOfReds(c.before);
            BlendEdges(buffer, c.strength, c.strength, c.v, c.h, set);
            EXPECT_EQ(redsOf(buffer), c.after) << c.name << ", instruction set " << int(set);
        }
    }
}

// (17 * 1) / 6 + (5 / 6) * 14 lies just above 14.5, (1 / 6) * 17 + (5 / 6) * 14 exactly
// on it: the Top pass keeps its own form of the first term, so it gives 15 where the
// Bottom pass gives 14 on the same pair of values.
TEST(BlendEdgesTest, TopPassUsesItsOwnFormOfTheFirstTerm)
{
    ASSERT_NE(std::nearbyint(double(17 * 1) / 6 + (5.0 / 6) * 14), std::nearbyint((1.0 / 6) * 17 + (5.0 / 6) * 14));
    struct Case {
        VerticalEdge edge;
        int ownY, partnerY, expected;
    };
    for (const InstructionSet set : availableSets()) {
        for (const Case c : {Case{VerticalEdge::Top, 10, 1, 15}, Case{VerticalEdge::Bottom, 1, 10, 14}}) {
            std::vector<int> reds(12, 100);
            reds[std::size_t(c.ownY)] = 17;
            reds[std::size_t(c.partnerY)] = 14;
            BottomUpBgrxBuffer buffer = columnOfReds(reds); // height 12 at 100%: a band of 6, d = 1
            BlendEdges(buffer, 100, 100, c.edge, HorizontalEdge::Left, set);
            EXPECT_EQ(buffer.at(2, 0, c.ownY), c.expected) << (c.edge == VerticalEdge::Top ? "Top" : "Bottom");
        }
    }
}

TEST(BlendEdgesTest, StrengthOneOn256ColumnsCopiesOnlyTheEdgeColumn)
{
    BottomUpBgrxBuffer buffer = randomBuffer(256, 3, 21);
    const BottomUpBgrxBuffer before = copyOf(buffer);
    BlendEdges(buffer, 0, 1, VerticalEdge::Bottom, HorizontalEdge::Left);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            Bgrx expected = pixelOf(before, x == 0 ? 255 : x, y);
            expected[3] = before.at(3, x, y);
            EXPECT_EQ(pixelOf(buffer, x, y), expected) << x << ',' << y;
        }
    }
}

TEST(BlendEdgesTest, LeftAndTopCornerEndsWithTheBottomRightPixel)
{
    BottomUpBgrxBuffer buffer = randomBuffer(9, 6, 22);
    const BottomUpBgrxBuffer before = copyOf(buffer);
    BlendEdges(buffer, 50, 50, VerticalEdge::Top, HorizontalEdge::Left);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(buffer.at(c, 0, 5), before.at(c, 8, 0)) << "channel " << c;
    EXPECT_EQ(buffer.at(3, 0, 5), before.at(3, 0, 5)) << "the reserved byte stays its own";
}

TEST(BlendEdgesTest, ZeroVerticalBandLeavesRowsToTheHorizontalPass)
{
    BottomUpBgrxBuffer buffer = randomBuffer(40, 5, 23);
    BottomUpBgrxBuffer expected = copyOf(buffer);
    referencePass(expected, BandWidth(60, 39), true, true, false);
    BlendEdges(buffer, 10, 60, VerticalEdge::Top, HorizontalEdge::Right); // 10% of 5 rows is 0.25
    EXPECT_TRUE(sameBytes(buffer, expected));
}

TEST(BlendEdgesTest, ConstantPictureStaysConstant)
{
    for (const InstructionSet set : availableSets()) {
        BottomUpBgrxBuffer buffer = BottomUpBgrxBuffer::allocate(30, 20);
        for (std::size_t i = 0; i < buffer.byteCount(); ++i)
            buffer.data()[i] = std::uint8_t(i % 4 == 3 ? 0xFF : 97 + i % 4);
        const BottomUpBgrxBuffer before = copyOf(buffer);
        BlendEdges(buffer, 100, 100, VerticalEdge::Top, HorizontalEdge::Right, set);
        EXPECT_TRUE(sameBytes(buffer, before));
    }
}

TEST(BlendEdgesTest, RefusesStrengthsOutsidePercentAndChangesNothing)
{
    BottomUpBgrxBuffer buffer = randomBuffer(8, 8, 24);
    const BottomUpBgrxBuffer before = copyOf(buffer);
    for (const auto& [v, h] : {std::pair{101, 25}, std::pair{25, -1}, std::pair{400, 400}})
        EXPECT_THROW(BlendEdges(buffer, v, h, VerticalEdge::Top, HorizontalEdge::Left), EngineError);
    EXPECT_TRUE(sameBytes(buffer, before));
}

TEST(BlendEdgesTest, BufferNeverFilledIsLeftAlone)
{
    BottomUpBgrxBuffer buffer;
    EXPECT_NO_THROW(BlendEdges(buffer, 50, 50, VerticalEdge::Top, HorizontalEdge::Left));
    EXPECT_FALSE(buffer.hasBounds());
}

// Random pictures of odd and even sizes, every edge combination and strength.
class BlendEdgesInvariants
    : public testing::TestWithParam<std::tuple<std::pair<int, int>, int, VerticalEdge, HorizontalEdge>> {};

TEST_P(BlendEdgesInvariants, MatchTheFormulaAndMeetWithoutASeam)
{
    const auto [size, strength, v, h] = GetParam();
    const auto [width, height] = size;
    const BottomUpBgrxBuffer original = randomBuffer(width, height, std::uint32_t(width * 1000 + height + strength));
    BottomUpBgrxBuffer expected = copyOf(original);
    // A different strength on each axis catches one axis reading the other's.
    const int strengthV = std::max(0, strength - 1);
    referenceBlend(expected, strengthV, strength, v, h);

    for (const InstructionSet set : availableSets()) {
        BottomUpBgrxBuffer buffer = copyOf(original);
        BlendEdges(buffer, strengthV, strength, v, h, set);
        ASSERT_TRUE(sameBytes(buffer, expected)) << "instruction set " << int(set);
    }

    const int maxX = width - 1, maxY = height - 1;
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x)
            ASSERT_EQ(expected.at(3, x, y), original.at(3, x, y)) << "reserved byte at " << x << ',' << y;

    const int bandH = BandWidth(strength, maxX), bandV = BandWidth(strengthV, maxY);
    if (bandH < 1 || bandV < 1)
        return;
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y <= maxY; ++y)
            ASSERT_EQ(expected.at(c, 0, y), expected.at(c, maxX, y)) << "outer columns, row " << y;
        for (int x = 0; x <= maxX; ++x)
            ASSERT_EQ(expected.at(c, x, 0), expected.at(c, x, maxY)) << "outer rows, column " << x;
    }
}

std::string invariantCaseName(const testing::TestParamInfo<BlendEdgesInvariants::ParamType>& info)
{
    const auto& [size, strength, v, h] = info.param;
    return std::to_string(size.first) + "x" + std::to_string(size.second) + "_" + std::to_string(strength)
        + (v == VerticalEdge::Top ? "_Top" : "_Bottom") + (h == HorizontalEdge::Left ? "Left" : "Right");
}

INSTANTIATE_TEST_SUITE_P(
    RandomPictures, BlendEdgesInvariants,
    testing::Combine(testing::Values(std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2},
                                     std::pair{5, 3}, std::pair{8, 6}, std::pair{17, 10}, std::pair{64, 33},
                                     std::pair{256, 255}),
                     testing::Values(0, 1, 25, 50, 99, 100),
                     testing::Values(VerticalEdge::Top, VerticalEdge::Bottom),
                     testing::Values(HorizontalEdge::Left, HorizontalEdge::Right)),
    invariantCaseName);

} // namespace
} // namespace tess::test

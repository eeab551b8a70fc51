#include "engine/tile_pixels.h"

#include "engine/engine_error.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

void expectTiledCopy(const BottomUpBgrxBuffer& source, const BottomUpBgrxBuffer& tiled)
{
    const int w = source.width(), h = source.height();
    ASSERT_EQ(tiled.width(), 3 * w);
    ASSERT_EQ(tiled.height(), 3 * h);
    for (int y = 0; y < 3 * h; ++y) {
        for (int x = 0; x < 3 * w; ++x) {
            Bgrx expected = pixelOf(source, x % w, y % h);
            expected[3] = 0;
            ASSERT_EQ(pixelOf(tiled, x, y), expected) << x << ',' << y;
        }
    }
}

TEST(TilePixelsTest, OnePixelGivesNineCopiesWithReservedZero)
{
    BottomUpBgrxBuffer source = BottomUpBgrxBuffer::allocate(0, 0);
    for (int c = 0; c < 4; ++c)
        source.at(c, 0, 0) = std::uint8_t(200 + c);
    const BottomUpBgrxBuffer tiled = TilePixels(source);
    expectTiledCopy(source, tiled);
    EXPECT_EQ(pixelOf(tiled, 2, 2), (Bgrx{200, 201, 202, 0}));
}

TEST(TilePixelsTest, TwoByOneRepeatsAlongEveryRow)
{
    BottomUpBgrxBuffer source = BottomUpBgrxBuffer::allocate(1, 0);
    source.at(2, 0, 0) = 10; // A
    source.at(2, 1, 0) = 20; // B
    const BottomUpBgrxBuffer tiled = TilePixels(source);
    ASSERT_EQ(tiled.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(tiled.at(2, x, y), x % 2 == 0 ? 10 : 20) << x << ',' << y;
}

TEST(TilePixelsTest, RandomPicturesOfOddAndEvenSizes)
{
    for (const auto& [w, h] : {std::pair{1, 7}, std::pair{7, 1}, std::pair{2, 3}, std::pair{5, 5}, std::pair{16, 9},
                              std::pair{256, 256}}) {
        const BottomUpBgrxBuffer source = randomBuffer(w, h, std::uint32_t(w * 31 + h));
        expectTiledCopy(source, TilePixels(source));
    }
}

TEST(TilePixelsTest, ColumnWBeginsTheSecondTile)
{
    const BottomUpBgrxBuffer source = randomBuffer(256, 256, 5);
    const BottomUpBgrxBuffer tiled = TilePixels(source);
    EXPECT_EQ(tiled.width(), 768);
    EXPECT_EQ(tiled.height(), 768);
    for (int y = 0; y < 768; y += 17)
        EXPECT_EQ(tiled.at(1, 256, y), source.at(1, 0, y % 256));
}

TEST(TilePixelsTest, RefusesWhatCannotBeTiled)
{
    EXPECT_THROW(TilePixels(BottomUpBgrxBuffer()), EngineError);
    // Three times 715,827,883 columns passes 2^31 - 1; the source is only reserved.
    try {
        TilePixels(BottomUpBgrxBuffer::allocate(715'827'882, 0));
        ADD_FAILURE() << "an overflowing width was tiled";
    } catch (const EngineError& error) {
        EXPECT_STREQ(error.what(), "Overflow");
    }
}

} // namespace
} // namespace tess::test

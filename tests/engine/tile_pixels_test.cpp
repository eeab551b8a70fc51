/*
 * Checks TilePixels by filling a target view with repeats of a source view and comparing the
 * result with a plain modulo calculation. Small pictures with hand-picked values come first, then
 * noise pictures over many sizes, row layouts and row directions. The last test gives views that
 * must be refused with EngineError and checks that the target's bytes are unchanged.
 */
#include "engine/tile_pixels.h"

#include "engine/engine_error.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Target pixel (x, y) is source pixel (x mod W, y mod H), all four bytes.
std::vector<Bgrx> tiledPixels(ConstTopDownBgrxView source, int width, int height)
{
    std::vector<Bgrx> pixels;
    // Rows are the outer loop because the list is compared element by element with pixelsOf and
    // hostHolding, which must use the same order. For a source 5 wide, x = 16 reads column 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(pixelOf(source, x % source.width, y % source.height));
    return pixels;
}

TEST(TilePixelsTest, OnePixelGivesNineCopies)
{
    TestPicture source(1, 1);
    // The fourth byte is neither 0 nor 0xFF, so a copy that cleared it or made it opaque would
    // fail.
    source.set(0, 0, {200, 201, 202, 203});
    TestPicture target(3, 3);
    TilePixels(source.view(), target.view());
    EXPECT_EQ(pixelsOf(target.view()), std::vector<Bgrx>(9, Bgrx{200, 201, 202, 203}));
}

TEST(TilePixelsTest, TwoByOneRepeatsAlongEveryRow)
{
    TestPicture source(2, 1);
    source.set(0, 0, {1, 2, 10, 0xFF}); // A
    source.set(1, 0, {3, 4, 20, 0x7F}); // B
    TestPicture target(6, 3);
    TilePixels(source.view(), target.view());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.at(x, y), source.at(x % 2, 0)) << x << ',' << y;
}

TEST(TilePixelsTest, ColumnWBeginsTheSecondTile)
{
    const TestPicture source = noisePicture(256, 256, 5);
    TestPicture target(768, 768);
    TilePixels(source.view(), target.view());
    // 256 is 15 x 17 + 1, so a step of 17 meets different source rows in each tile: it starts at
    // row 0 in the first, 16 in the second (y = 272) and 15 in the third (y = 527).
    for (int y = 0; y < 768; y += 17) {
        EXPECT_EQ(target.at(256, y), source.at(0, y % 256)) << y;
        // 767 is 2 x 256 + 255, the last column of the third tile.
        EXPECT_EQ(target.at(767, y), source.at(255, y % 256)) << y;
    }
}

// Three times the source each way, and target sizes that cut tiles anywhere: odd
// sizes, narrower or lower than the source, a single row or column.
TEST(TilePixelsTest, EveryTargetPixelIsTheSourcePixelModuloItsSize)
{
    struct Case {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    // 5 x 3 into 17 x 11 leaves a cut tile of two columns and two rows; 9 x 8 into 4 x 3 takes
    // just the source's top left corner.
    for (const Case c : {Case{1, 7, 3, 21}, Case{7, 1, 21, 3}, Case{2, 3, 6, 9}, Case{5, 5, 15, 15},
                         Case{16, 9, 48, 27}, Case{5, 3, 17, 11}, Case{4, 4, 1, 1}, Case{9, 8, 4, 3},
                         Case{9, 8, 23, 2}, Case{3, 5, 100, 1}, Case{6, 2, 1, 13}, Case{1, 1, 37, 5}}) {
        const TestPicture source = noisePicture(c.sourceWidth, c.sourceHeight, std::uint32_t(c.sourceWidth * 31 + c.targetWidth));
        for (const Layout layout : kLayouts) {
            PlacedPicture target(TestPicture(c.targetWidth, c.targetHeight), layout);
            TilePixels(source.view(), target.view());
            ASSERT_EQ(target.hostBytes(), target.hostHolding(tiledPixels(source.view(), c.targetWidth, c.targetHeight)))
                << c.sourceWidth << 'x' << c.sourceHeight << " into " << c.targetWidth << 'x' << c.targetHeight
                << ", target " << nameOf(layout);
        }
    }
}

// A source with padded rows, one inside a larger picture, and one seen bottom-up by a
// negative stride: the tiling follows the rows as the view gives them.
TEST(TilePixelsTest, SourceRowsAreTakenAsTheViewGivesThem)
{
    const TestPicture content = noisePicture(7, 5, 6);
    for (const Layout layout : kLayouts) {
        PlacedPicture source(content, layout);
        for (const bool flipped : {false, true}) {
            const ConstTopDownBgrxView view = flipped ? source.view().flipped() : source.view();
            // Rows are 19 x 4 = 76 bytes of pixels and 4 of padding, hence the stride of 80 below.
            // The padding starts as noise, so a write past a row's end shows up.
            TestPicture target = noisePicture(19, 16, 7, 4);
            const std::vector<std::uint8_t> padding = target.bytes;
            TilePixels(view, target.view());
            // The expected pixels are read through the same view, so when flipped, tiling starts
            // from the content's bottom row.
            EXPECT_EQ(pixelsOf(target.view()), tiledPixels(view, 19, 16))
                << nameOf(layout) << (flipped ? ", bottom-up" : "");
            for (int y = 0; y < 16; ++y)
                for (int i = 19 * 4; i < 19 * 4 + 4; ++i)
                    ASSERT_EQ(target.bytes[std::size_t(y) * 80 + std::size_t(i)], padding[std::size_t(y) * 80 + std::size_t(i)])
                        << "padding of row " << y;
            EXPECT_EQ(source.hostBytes(), source.hostHolding(pixelsOf(content.view()))) << "the source is only read";
        }
    }
}

TEST(TilePixelsTest, BottomUpTargetGetsTheRowsInItsOwnOrder)
{
    const TestPicture source = noisePicture(3, 4, 8);
    TestPicture target(7, 9);
    TilePixels(source.view(), target.view().flipped());
    // View row y is memory row 8 - y: memory row 8 holds source row 0, and memory row 1 holds
    // source row 7 % 4 = 3.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(target.at(x, 8 - y), source.at(x % 3, y % 4)) << x << ',' << y;
}

TEST(TilePixelsTest, RefusesWhatCannotBeTiledBeforeWriting)
{
    TestPicture target = noisePicture(6, 6, 9);
    const std::vector<std::uint8_t> before = target.bytes;
    const TestPicture source = noisePicture(2, 2, 10);
    // Gives the view of no width a pointer that isn't null, so the width alone is the reason to
    // refuse it.
    std::uint8_t byte = 0;
    struct Case {
        const char* name;
        ConstTopDownBgrxView source;
        TopDownBgrxView target;
    };
    // The overlapping strides are shorter than a row: 4 bytes where two pixels need 8, and 0 where
    // six need 24.
    for (const Case& c : {Case{"no source", {}, target.view()},
                          Case{"source of no width", {&byte, 0, 3, 4}, target.view()},
                          Case{"source without memory", {nullptr, 2, 2, 8}, target.view()},
                          Case{"source rows overlap", {source.bytes.data(), 2, 2, 4}, target.view()},
                          Case{"target rows overlap", source.view(), {target.bytes.data(), 6, 6, 0}}})
        EXPECT_THROW(TilePixels(c.source, c.target), EngineError) << c.name;
    // One comparison after the loop covers all the refusals, since none may write.
    EXPECT_EQ(target.bytes, before);
    EXPECT_NO_THROW(TilePixels(source.view(), TopDownBgrxView())) << "a target of no pixels takes nothing";
}

} // namespace
} // namespace tess::test

/*
 * Checks that a picture view can be turned upside down without copying, and that views with
 * unusable sizes, strides or memory are told apart. Expected pixels are read from the owning
 * picture, so the view's row arithmetic is tested against separate indexing.
 */
#include "engine/picture_view.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The bottom-up view of a picture is the same memory with a negative stride: its row 0
// is the picture's bottom row and its row H - 1 the top row, padding and all.
TEST(PictureViewTest, FlippedViewRunsFromTheBottomRowUp)
{
    // Three pixels take 12 bytes, so the stride is 12 without padding and 24 with it; a flip that
    // stepped by width instead of stride would pass only the first round.
    for (const int padding : {0, 12}) {
        TestPicture picture = randomPicture(3, 4, 2, padding);
        picture.set(0, 0, {0, 0, 255, 0xFF}); // pure red at the top left
        picture.set(0, 3, {1, 2, 77, 0xFF});  // the bottom-left pixel
        const PictureView bottomUp = picture.view().flipped();

        EXPECT_EQ(bottomUp.bytesPerLine, -picture.bytesPerLine);
        EXPECT_EQ(pixelOf(bottomUp, 0, 3), (Bgrx{0, 0, 255, 0xFF})) << "padding " << padding;
        EXPECT_EQ(pixelOf(bottomUp, 0, 0)[2], 77) << "padding " << padding;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixelOf(bottomUp, x, y), picture.at(x, 3 - y)) << x << ',' << y;

        // With padding the bottom row starts at byte 72, and flipping again steps three rows of
        // -24 back to byte 0, so both pointer and stride must return exactly.
        const PictureView back = bottomUp.flipped();
        EXPECT_EQ(back.data, picture.bytes.data());
        EXPECT_EQ(back.bytesPerLine, picture.bytesPerLine);
    }
}

TEST(PictureViewTest, FlippingAViewWithoutPixelsKeepsItEmpty)
{
    const PictureView none;
    EXPECT_EQ(none.flipped().data, nullptr);
    EXPECT_FALSE(none.flipped().hasPixels());
}

TEST(PictureViewTest, WellFormedViewsHavePixelsInRowsApart)
{
    std::uint8_t bytes[64] = {};
    struct Case {
        const char* name;
        PictureView view;
        bool hasPixels, wellFormed;
    };
    // Two pixels need 8 bytes, so a stride of 7 or 0 still has pixels but is not well formed,
    // while -8 is, since only the distance between rows counts. The bottom-up case starts at byte
    // 16 so that its rows at 16, 8 and 0 stay inside the array.
    for (const Case& c : {Case{"rows of exactly four bytes a pixel", {bytes, 2, 3, 8}, true, true},
                          Case{"padded rows", {bytes, 2, 3, 12}, true, true},
                          Case{"bottom-up rows", {bytes + 16, 2, 3, -8}, true, true},
                          Case{"rows overlapping", {bytes, 2, 3, 7}, true, false},
                          Case{"every row the same memory", {bytes, 2, 3, 0}, true, false},
                          Case{"no width", {bytes, 0, 3, 8}, false, false},
                          Case{"no height", {bytes, 2, 0, 8}, false, false},
                          Case{"no memory", {nullptr, 2, 3, 8}, false, false}}) {
        EXPECT_EQ(c.view.hasPixels(), c.hasPixels) << c.name;
        EXPECT_EQ(c.view.wellFormed(), c.wellFormed) << c.name;
    }
    const PictureView view(bytes, 2, 3, 8);
    EXPECT_TRUE(view.holds(2, 3));
    // Both sizes cover six pixels, so this fails unless width and height are compared separately.
    EXPECT_FALSE(view.holds(3, 2));
    // The size matches here, but rows 4 bytes apart overlap, so the view must be refused.
    EXPECT_FALSE(PictureView(bytes, 2, 3, 4).holds(2, 3));
}

} // namespace
} // namespace tess::test

#include "engine/picture_view.h"
#include "engine/pixel_samples.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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

// What each layout is, written out from its description rather than read off the table:
// the kernels size, scale and dispatch by these facts alone.
TEST(LayoutFactsTest, EachLayoutSaysItsSampleTypeSizeAndLanes)
{
    struct Case {
        PixelLayout layout;
        SampleType type;
        int pixelBytes, maxSample, colours;
        bool alpha;
    };
    for (const Case& c : {Case{PixelLayout::Bgrx8, SampleType::Unsigned8, 4, 255, 3, false},
                          Case{PixelLayout::Bgra8, SampleType::Unsigned8, 4, 255, 3, true},
                          Case{PixelLayout::Rgbx16, SampleType::Unsigned16, 8, 65535, 3, false},
                          Case{PixelLayout::Rgba16, SampleType::Unsigned16, 8, 65535, 3, true},
                          Case{PixelLayout::Grey16, SampleType::Unsigned16, 2, 65535, 1, false}}) {
        const LayoutFacts facts = FactsOf(c.layout);
        const int name = int(c.layout);
        EXPECT_EQ(facts.layout, c.layout) << name;
        EXPECT_EQ(facts.type, c.type) << name;
        EXPECT_EQ(facts.pixelBytes(), c.pixelBytes) << name;
        EXPECT_EQ(facts.maxSample(), c.maxSample) << name;
        EXPECT_EQ(facts.colours(), c.colours) << name;
        EXPECT_EQ(facts.hasAlpha(), c.alpha) << name;
    }
    // A value no layout has reads as the default layout rather than past the table.
    EXPECT_EQ(FactsOf(PixelLayout(99)).layout, PixelLayout::Bgrx8);
}

TEST(LayoutFactsTest, WithLayoutRunsTheInstanceOfTheViewsLayout)
{
    for (const PixelLayout layout : {PixelLayout::Bgrx8, PixelLayout::Bgra8, PixelLayout::Rgbx16, PixelLayout::Rgba16,
                                     PixelLayout::Grey16})
        EXPECT_EQ(WithLayout(layout, [](auto samples) { return decltype(samples)::kLayout; }), layout) << int(layout);
    EXPECT_EQ(WithLayout(PixelLayout(99), [](auto samples) { return decltype(samples)::kLayout; }), PixelLayout::Bgrx8);
}

// A 16-bit sample may start at an odd address; writing one lane leaves its neighbours,
// and a value past the type keeps its low bits, as a cast does.
TEST(LayoutFactsTest, SamplesReadAndWriteOneLaneAnywhere)
{
    using S = Samples<PixelLayout::Rgba16>;
    std::array<std::uint8_t, 9> bytes{};
    std::uint8_t* pixel = bytes.data() + 1;
    S::put(pixel, 2, 0x1234);
    S::put(pixel, 3, 0x1ffff);
    EXPECT_EQ(S::get(pixel, 2), 0x1234);
    EXPECT_EQ(S::get(pixel, 3), 0xffff);
    EXPECT_EQ(S::get(pixel, 1), 0);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4], 0);

    using E = Samples<PixelLayout::Bgra8>;
    E::put(pixel, 1, 300);
    EXPECT_EQ(E::get(pixel, 1), 300 - 256);
    EXPECT_EQ(E::get(pixel, 0), 0);
}

} // namespace
} // namespace tess::test

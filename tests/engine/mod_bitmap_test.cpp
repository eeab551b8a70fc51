#include "engine/mod_bitmap.h"

#include "test_pictures.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

class ModBitmapTest : public testing::Test {
protected:
    std::vector<std::string> messages;
    ModBitmap bitmap{[this](const std::string& text) { messages.push_back(text); }};
};

TEST_F(ModBitmapTest, OnePixelPictureGivesZeroBoundsAndFourBytes)
{
    TestPicture picture = randomPicture(1, 1, 1);
    bitmap.ReadPixels(picture.view(), bitmap.PixelBuffer);

    EXPECT_EQ(bitmap.BufMaxX, 0);
    EXPECT_EQ(bitmap.BufMaxY, 0);
    EXPECT_EQ(bitmap.PixelBuffer.byteCount(), 4u);
    EXPECT_EQ(pixelOf(bitmap.PixelBuffer, 0, 0), picture.at(0, 0));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ModBitmapTest, ReadTurnsRowsBottomUp)
{
    TestPicture picture = randomPicture(3, 4, 2);
    picture.set(0, 0, {0, 0, 255, 0xFF});   // pure red at the top left
    picture.set(1, 0, {0, 10, 200, 0xFF});
    picture.set(0, 3, {1, 2, 77, 0xFF});    // the bottom-left pixel
    bitmap.ReadPixels(picture.view(), bitmap.PixelBuffer);

    const int top = bitmap.BufMaxY;
    EXPECT_EQ(bitmap.PixelBuffer.at(0, 0, top), 0);
    EXPECT_EQ(bitmap.PixelBuffer.at(1, 0, top), 0);
    EXPECT_EQ(bitmap.PixelBuffer.at(2, 0, top), 255);
    EXPECT_EQ(bitmap.PixelBuffer.at(2, 0, 0), 77);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelOf(bitmap.PixelBuffer, x, y), picture.at(x, 3 - y)) << x << ',' << y;
}

TEST_F(ModBitmapTest, ReadSetsTheHeaderButNotItsImageSize)
{
    TestPicture picture = randomPicture(7, 5, 3);
    bitmap.ReadPixels(picture.view(), bitmap.PixelBuffer);

    const DibHeaderRecord& header = bitmap.DibHeader;
    EXPECT_EQ(header.headerSize, 40u);
    EXPECT_EQ(header.width, 7);
    EXPECT_EQ(header.height, 5);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bitsPerPixel, 32);
    EXPECT_EQ(header.compression, 0u);
    EXPECT_EQ(header.imageSize, 0u);

    // Laid out exactly as the bitmap information header.
    std::uint8_t bytes[40];
    std::memcpy(bytes, &header, sizeof bytes);
    EXPECT_EQ(bytes[0], 40);
    EXPECT_EQ(bytes[4], 7);
    EXPECT_EQ(bytes[8], 5);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[14], 32);
    EXPECT_EQ(offsetof(DibHeaderRecord, imageSize), 20u);
    EXPECT_EQ(offsetof(DibHeaderRecord, coloursImportant), 36u);
}

TEST_F(ModBitmapTest, ReadingAndWritingBackLeavesThePictureAsItWas)
{
    for (const int padding : {0, 12}) {
        TestPicture picture = randomPicture(13, 9, 4, padding);
        const std::vector<std::uint8_t> before = picture.bytes;
        bitmap.ReadPixels(picture.view(), bitmap.PixelBuffer);
        bitmap.WritePixels(bitmap.PixelBuffer, picture.view());
        EXPECT_EQ(picture.bytes, before) << "row padding " << padding;
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(bitmap.DibHeader.imageSize, 13u * 9u * 4u);
}

TEST_F(ModBitmapTest, WritePaintsOnlyTheTopLeftArea)
{
    const BottomUpBgrxBuffer buffer = randomBuffer(10, 5, 5);
    TestPicture picture = randomPicture(20, 20, 6);
    const TestPicture before = picture;
    bitmap.WritePixels(buffer, picture.view());

    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (x < 10 && y < 5) {
                Bgrx expected = pixelOf(buffer, x, 4 - y);
                expected[3] = 0xFF; // the picture keeps its X byte opaque
                EXPECT_EQ(picture.at(x, y), expected) << x << ',' << y;
            } else {
                EXPECT_EQ(picture.at(x, y), before.at(x, y)) << x << ',' << y;
            }
        }
    }
    EXPECT_EQ(picture.at(3, 4), (Bgrx{buffer.at(0, 3, 0), buffer.at(1, 3, 0), buffer.at(2, 3, 0), 0xFF}))
        << "buffer row 0 is the fifth row from the top";
}

TEST_F(ModBitmapTest, WriteOfALargerBufferIsClippedToThePicture)
{
    const BottomUpBgrxBuffer buffer = randomBuffer(6, 5, 7);
    TestPicture picture(4, 3);
    bitmap.WritePixels(buffer, picture.view());

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.at(x, y)[2], buffer.at(2, x, 4 - y)) << x << ',' << y;
    EXPECT_EQ(bitmap.DibHeader.width, 6);
    EXPECT_EQ(bitmap.DibHeader.height, 5);
}

TEST_F(ModBitmapTest, WriteLeavesTheBoundsOfTheLastRead)
{
    TestPicture read = randomPicture(8, 3, 8);
    bitmap.ReadPixels(read.view(), bitmap.PixelBuffer);
    TestPicture target(30, 30);
    bitmap.WritePixels(randomBuffer(25, 11, 9), target.view());

    EXPECT_EQ(bitmap.BufMaxX, 7);
    EXPECT_EQ(bitmap.BufMaxY, 2);
    EXPECT_EQ(bitmap.DibHeader.width, 25);
    EXPECT_EQ(bitmap.DibHeader.height, 11);
    EXPECT_EQ(bitmap.DibHeader.imageSize, 25u * 11u * 4u);
}

TEST_F(ModBitmapTest, ReadOfAPictureWithoutPixelsReportsAndKeepsTheNewBounds)
{
    struct Case {
        int width, height, maxX, maxY;
    };
    for (const Case c : {Case{0, 5, -1, 4}, Case{6, 0, 5, -1}, Case{0, 0, -1, -1}}) {
        messages.clear();
        bitmap.PixelBuffer = randomBuffer(2, 2, 10);
        TestPicture picture(c.width, c.height);
        bitmap.ReadPixels(picture.view(), bitmap.PixelBuffer);

        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Error：9：Subscript out of range");
        EXPECT_EQ(bitmap.BufMaxX, c.maxX);
        EXPECT_EQ(bitmap.BufMaxY, c.maxY);
        EXPECT_FALSE(bitmap.PixelBuffer.hasBounds()) << "the old pixels are discarded";
    }
}

// Pictures that only claim such sizes: the read fails before it would copy anything.
TEST_F(ModBitmapTest, ReadOfAPictureTooLargeToHoldReports)
{
    struct Case {
        int width, height;
        const char* message;
    };
    for (const Case c : {Case{1'000'000, 1'000'000, "Error：7：Out of memory"},
                         Case{2'147'483'647, 2'147'483'647, "Error：6：Overflow"}}) {
        messages.clear();
        bitmap.ReadPixels(ConstTopDownBgrxView(nullptr, c.width, c.height, 0), bitmap.PixelBuffer);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(bitmap.BufMaxX, c.width - 1);
        EXPECT_EQ(bitmap.BufMaxY, c.height - 1);
        EXPECT_FALSE(bitmap.PixelBuffer.hasBounds());
    }
}

TEST_F(ModBitmapTest, ReadOfAPictureWithoutMemoryLeavesABlackBuffer)
{
    const ConstTopDownBgrxView nothing(nullptr, 3, 2, 12);
    bitmap.ReadPixels(nothing, bitmap.PixelBuffer);
    ASSERT_TRUE(bitmap.PixelBuffer.hasBounds());
    EXPECT_TRUE(std::all_of(bitmap.PixelBuffer.data(), bitmap.PixelBuffer.data() + 24, [](auto b) { return b == 0; }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ModBitmapTest, WriteOfABufferNeverFilledReportsAndPaintsNothing)
{
    TestPicture picture = randomPicture(4, 4, 11);
    const std::vector<std::uint8_t> before = picture.bytes;
    bitmap.WritePixels(BottomUpBgrxBuffer(), picture.view());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Subscript out of range");
    EXPECT_EQ(picture.bytes, before);
}

// Buffers this large are only reserved, never touched: the write refuses them first.
TEST_F(ModBitmapTest, WriteRefusesSizesBeyondThirtyTwoBits)
{
    struct Case {
        int width, height;
        bool paints;
    };
    for (const Case c : {Case{67108863, 1, true},     // W * 32 + 31 is exactly 2^31 - 1
                         Case{67108864, 1, false},    // one more column overflows the row length
                         Case{16384, 32767, true},    // 536,854,528 pixels
                         Case{4096, 131072, false}})  // 536,870,912 pixels: image size 2^31
    {
        messages.clear();
        const BottomUpBgrxBuffer buffer = BottomUpBgrxBuffer::allocate(c.width - 1, c.height - 1);
        TestPicture picture(2, 2);
        bitmap.WritePixels(buffer, picture.view());
        if (c.paints) {
            EXPECT_TRUE(messages.empty()) << c.width << 'x' << c.height;
            EXPECT_EQ(picture.at(0, 0), (Bgrx{0, 0, 0, 0xFF}));
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{"Overflow"}) << c.width << 'x' << c.height;
            EXPECT_EQ(picture.at(0, 0), (Bgrx{0, 0, 0, 0})) << "nothing painted";
        }
    }
}

} // namespace
} // namespace tess::test

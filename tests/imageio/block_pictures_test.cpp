// Pictures in picture blocks: the QImage's pixels are the block itself (aligned to
// 2 MiB for a large picture, rows as QImage pads them), written in place without a copy,
// and a shared copy parts from it on its first write like any QImage.
#include "imageio/run/block_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tess {
namespace {

TEST(BlockPictures, PixelsAreTheBlockAndBehaveAsAnyQImage)
{
    QImage picture = NewBlockPicture(1000, 700);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.bytesPerLine(), 4000);
    const uchar* block = picture.constBits();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 0u);
    picture.fill(qRgb(1, 2, 3));
    EXPECT_EQ(picture.bits(), block); // written in place: no detach
    QImage copy = picture;
    copy.setPixel(0, 0, qRgb(9, 9, 9));
    EXPECT_NE(copy.constBits(), block);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(copy.pixel(1, 0), qRgb(1, 2, 3));
}

TEST(BlockPictures, RowsPaddedAsQImagePadsThem)
{
    const QImage grey = NewBlockPicture(5, 3, QImage::Format_Grayscale8);
    EXPECT_EQ(grey.bytesPerLine(), QImage(5, 3, QImage::Format_Grayscale8).bytesPerLine());
    EXPECT_TRUE(NewBlockPicture(0, 10).isNull());
    EXPECT_TRUE(NewBlockPicture(10, -1).isNull());
}

} // namespace
} // namespace tess

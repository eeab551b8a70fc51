// Pictures in picture blocks: the QImage's pixels are the block itself (aligned to
// 2 MiB for a large picture, rows as QImage pads them), written in place without a copy,
// and a shared copy parts from it on its first write like any QImage.
#include "imageio/run/block_pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>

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

constexpr std::uint64_t kPlenty = std::uint64_t(1) << 40;

std::uintptr_t addressOf(const QImage& picture) { return reinterpret_cast<std::uintptr_t>(picture.constBits()); }

// Given back, a block is kept for a later picture of the same or a smaller size, the
// smallest that fits first; a larger picture gets a new block. Nothing is kept beyond the
// limit prepare() sets, here three 1000 x 700 pictures.
TEST(PicturePool, KeptBlocksGoToPicturesTheyFitSmallestFirst)
{
    std::atomic<std::uint64_t> available = kPlenty;
    PicturePool pool([&] { return available.load(); });
    QImage unkept = NewBlockPicture(1000, 700, QImage::Format_RGB32, &pool);
    unkept = {};
    EXPECT_EQ(pool.keptBlocks(), 0); // no limit yet: freed

    available = 0; // the limit, and nothing touched ahead
    pool.prepare(1000, 700, QImage::Format_RGB32, 3);
    pool.waitForTouching();
    EXPECT_EQ(pool.keptBlocks(), 0);
    available = kPlenty;
    QImage large = NewBlockPicture(1000, 700, QImage::Format_RGB32, &pool);
    QImage small = NewBlockPicture(500, 700, QImage::Format_RGB32, &pool);
    const std::uintptr_t largeBlock = addressOf(large), smallBlock = addressOf(small);
    large = {};
    small = {};
    EXPECT_EQ(pool.keptBlocks(), 2);
    EXPECT_EQ(pool.keptBytes(), 1000u * 700 * 4 + 500u * 700 * 4);

    const QImage smaller = NewBlockPicture(400, 700, QImage::Format_RGB32, &pool);
    EXPECT_EQ(addressOf(smaller), smallBlock);
    const QImage same = NewBlockPicture(1000, 700, QImage::Format_RGB32, &pool);
    EXPECT_EQ(addressOf(same), largeBlock);
    EXPECT_EQ(pool.keptBlocks(), 0);
    const QImage larger = NewBlockPicture(1001, 700, QImage::Format_RGB32, &pool);
    EXPECT_NE(addressOf(larger), largeBlock);
    EXPECT_NE(addressOf(larger), smallBlock);
}

// An older picture's bytes outside the new picture's pixels are cleared: the padding of a
// 16-bit grey row of an odd width, which no pixel writes.
TEST(PicturePool, AKeptBlocksRowPaddingIsCleared)
{
    PicturePool pool([] { return kPlenty; });
    pool.prepare(301, 200, QImage::Format_Grayscale16, 1);
    pool.waitForTouching();
    QImage old = NewBlockPicture(301, 200, QImage::Format_Grayscale16, &pool);
    std::memset(old.bits(), 0xA5, std::size_t(old.sizeInBytes()));
    const std::uintptr_t block = addressOf(old);
    old = {};
    const QImage reused = NewBlockPicture(301, 200, QImage::Format_Grayscale16, &pool);
    ASSERT_EQ(addressOf(reused), block);
    ASSERT_EQ(reused.bytesPerLine(), 604);
    for (int y = 0; y < reused.height(); ++y)
        ASSERT_EQ(reused.constScanLine(y)[602] | reused.constScanLine(y)[603], 0) << "row " << y;
}

// prepare() touches blocks ahead until `count` fit the picture, stopping where what is
// free would fall below what is kept; blocks too small for it are freed first. Given-back
// blocks are kept only while what is free is at least what is kept.
TEST(PicturePool, TouchesAheadAsFarAsMemoryAllows)
{
    constexpr std::uint64_t picture = 1024 * 1024 * 4;
    std::atomic<std::uint64_t> available = kPlenty;
    PicturePool pool([&] { return available.load(); });
    pool.prepare(1024, 1024, QImage::Format_RGB32, 2);
    pool.waitForTouching();
    EXPECT_EQ(pool.keptBlocks(), 2);
    EXPECT_EQ(pool.keptBytes(), 2 * picture);

    available = 0; // nothing touched
    pool.prepare(1024, 2048, QImage::Format_RGB32, 2); // both kept ones too small: freed
    pool.waitForTouching();
    EXPECT_EQ(pool.keptBlocks(), 0);

    available = 2 * picture; // room for one picture, with as much left free
    pool.prepare(1024, 1024, QImage::Format_RGB32, 2);
    pool.waitForTouching();
    EXPECT_EQ(pool.keptBlocks(), 1);

    available = picture; // less free than would be kept: a given-back block is freed
    QImage one = NewBlockPicture(1024, 1024, QImage::Format_RGB32, &pool);
    EXPECT_EQ(pool.keptBlocks(), 0);
    one = {};
    EXPECT_EQ(pool.keptBlocks(), 1);
    QImage two = NewBlockPicture(1024, 1024, QImage::Format_RGB32, &pool);
    QImage three = NewBlockPicture(1024, 1024, QImage::Format_RGB32, &pool);
    two = {};
    three = {};
    EXPECT_EQ(pool.keptBlocks(), 1);
}

// drop() frees every kept block; a picture that outlives its pool frees its own block
// when it goes, and one stopped early keeps what it touched.
TEST(PicturePool, DropFreesKeptBlocksAndPicturesOutliveThePool)
{
    QImage outliving;
    {
        PicturePool pool([] { return kPlenty; });
        pool.prepare(2048, 2048, QImage::Format_RGB32, 4);
        pool.stopTouching();
        EXPECT_LE(pool.keptBlocks(), 4);
        pool.waitForTouching(); // nothing left to wait for
        outliving = NewBlockPicture(2048, 2048, QImage::Format_RGB32, &pool);
        outliving.fill(qRgb(4, 5, 6));
        pool.drop();
        EXPECT_EQ(pool.keptBlocks(), 0);
        EXPECT_EQ(pool.keptBytes(), 0u);
    }
    EXPECT_EQ(outliving.pixel(2047, 2047), qRgb(4, 5, 6));
    outliving = {};
}

} // namespace
} // namespace tess

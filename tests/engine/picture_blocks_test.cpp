// Picture blocks: large blocks start on a 2 MiB boundary and hold whole 2 MiB; small
// ones on a cache line; every byte asked for can be written; a size no system can give
// is null, not a throw or a crash.
#include "engine/picture_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tess {
namespace {

struct BlockCase {
    std::size_t bytes;
    std::uintptr_t alignment;
};

class PictureBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PictureBlocks, AlignedAndWholeToTheLastByte)
{
    const BlockCase c = GetParam();
    auto* block = static_cast<std::uint8_t*>(AllocatePictureBlock(c.bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
    std::memset(block, 0xA5, c.bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[c.bytes - 1], 0xA5);
    FreePictureBlock(block);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureBlocks,
                         ::testing::Values(BlockCase{1, 64}, BlockCase{4000, 64}, BlockCase{(2u << 20) - 1, 64},
                                           BlockCase{2u << 20, 2u << 20}, BlockCase{(2u << 20) + 1, 2u << 20},
                                           BlockCase{96'000'000, 2u << 20}));

TEST(PictureBlocksLimits, ImpossibleSizeIsNull)
{
    EXPECT_EQ(AllocatePictureBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(AllocatePictureBlock(SIZE_MAX - (1u << 20)), nullptr);
    FreePictureBlock(nullptr);
}

} // namespace
} // namespace tess

// A material's maps through the run over the program's pictures: each texture in its
// map's own format, the maps tiling alike, and the memory check counting every map.
#include "imageio/run/texture_pictures.h"

#include <gtest/gtest.h>

#include <random>

namespace tess {
namespace {

QImage Noise(int width, int height, QImage::Format format, std::uint32_t seed)
{
    QImage picture(width, height, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (qsizetype i = 0; i < picture.bytesPerLine(); ++i)
            picture.scanLine(y)[i] = uchar(random());
    return picture;
}

TextureSettings Cut()
{
    TextureSettings settings;
    settings.method = TextureMethod::Cut;
    settings.verticalStrength = 40;
    return settings;
}

// Colour, a 16-bit height, a transparent mask: each texture keeps its map's format, and a
// copy of the colour as a mask gets the colour's texture.
TEST(MaterialPictures, EachMapKeepsItsFormatAndAllTileAlike)
{
    const QImage colour = Noise(40, 30, QImage::Format_RGB32, 1);
    const std::vector<MaterialInput> maps{{colour, MapRole::Colour},
                                          {Noise(40, 30, QImage::Format_Grayscale16, 2), MapRole::Height},
                                          {Noise(40, 30, QImage::Format_ARGB32, 3), MapRole::Mask},
                                          {colour, MapRole::Mask}};
    const CapturePlan plan = PlanTexture(40, 30, {2, 3, 30, 24}, Cut());
    const Result<MaterialPictures> run = MakeMaterialPictures(maps, plan, Cut());
    ASSERT_TRUE(run) << run.error.toStdString();
    const MaterialPictures& made = run.value;
    ASSERT_EQ(made.textures.size(), maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        EXPECT_EQ(made.textures[i].format(), maps[i].picture.format()) << i;
        EXPECT_EQ(made.textures[i].size(), QSize(30, 24)) << i;
        EXPECT_EQ(made.work[i], maps[i].picture.copy(2, 3, 30, 24)) << i;
    }
    EXPECT_EQ(made.textures[3], made.textures[0]);
    // Alone, the colour guides itself; beside a height it is cut where both agree.
    const Result<TexturePictures> alone = MakeTexturePictures(colour, plan, Cut());
    ASSERT_TRUE(alone);
    EXPECT_EQ(MakeMaterialPictures({maps[0], maps[2]}, plan, Cut()).value.textures[0], alone.value.texture);
}

// Each map's pictures at its own depth, plus the guide a cut makes of a colour and a height.
TEST(MaterialPictures, TheMemoryCheckCountsEveryMapAndTheGuide)
{
    const std::vector<MaterialInput> maps{{QImage(64, 48, QImage::Format_RGB32), MapRole::Colour},
                                          {QImage(64, 48, QImage::Format_Grayscale16), MapRole::Height}};
    const SelectionRect whole{0, 0, 64, 48};
    const CapturePlan plan = PlanTexture(64, 48, whole, Cut());
    const std::uint64_t pixels = 64 * 48;
    // RGB32: 2 x 4 bytes and the cut's 1; Grayscale16: 2 x (2 + a 4-byte screen copy) and 1;
    // the guide a pixel of the colour's, 4.
    const std::uint64_t cut = pixels * (9 + 13 + 4);
    EXPECT_EQ(MaterialPeakBytes(plan, TextureMethod::Cut, maps), cut);
    EXPECT_EQ(MaterialPeakBytes(plan, TextureMethod::Mirror, maps), pixels * (8 + 12));
    EXPECT_TRUE(PlanMaterialRun(maps, whole, Cut(), cut));
    const Result<CapturePlan> refused = PlanMaterialRun(maps, whole, Cut(), cut - 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.kind, FailureKind::OutOfMemory);
}

// A map the run cannot take fails the material with the engine's reason and no pictures.
TEST(MaterialPictures, AMapOfAnotherSizeFailsTheRun)
{
    const std::vector<MaterialInput> maps{{Noise(40, 30, QImage::Format_RGB32, 1), MapRole::Colour},
                                          {Noise(40, 31, QImage::Format_RGB32, 2), MapRole::Mask}};
    const Result<MaterialPictures> made = MakeMaterialPictures(maps, PlanTexture(40, 30, {0, 0, 40, 30}, Cut()), Cut());
    EXPECT_FALSE(made);
    EXPECT_EQ(made.kind, FailureKind::Refused);
    EXPECT_TRUE(made.value.work.empty());
    EXPECT_EQ(made.error, QStringLiteral("The maps of a material must be pictures of one size"));
}

} // namespace
} // namespace tess

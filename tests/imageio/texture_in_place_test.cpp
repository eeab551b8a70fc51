// A texture made in its picture's own memory is the texture made apart, byte for byte:
// every method on every layout, with and without even light, at either pair of edges; a
// material's maps alike; and what the two runs count at their peaks.
#include "imageio/formats/exr_codec.h"
#include "imageio/run/texture_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

namespace tess {
namespace {

// Random 8-bit colours and alpha in the format, so that every layout, floats included,
// holds values its methods take.
QImage Noise(int width, int height, QImage::Format format, std::uint32_t seed)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (qsizetype i = 0; i < picture.bytesPerLine(); ++i)
            picture.scanLine(y)[i] = uchar(random());
    return picture.convertToFormat(format);
}

TextureSettings SettingsOf(TextureMethod method, bool evenLight, bool topLeft)
{
    TextureSettings settings;
    settings.method = method;
    settings.verticalStrength = 40;
    settings.horizontalStrength = 30;
    if (topLeft) {
        settings.verticalEdge = VerticalEdge::Top;
        settings.horizontalEdge = HorizontalEdge::Left;
    }
    settings.evenLight = evenLight;
    return settings;
}

constexpr int kWidth = 48, kHeight = 36;

// A colour map given up to the run (a list made from braces would keep a copy of it).
std::vector<MaterialInput> Given(QImage picture)
{
    std::vector<MaterialInput> maps;
    maps.push_back({std::move(picture), MapRole::Colour});
    return maps;
}

using InPlaceCase = std::tuple<TextureMethod, QImage::Format, bool /*even light*/, bool /*top and left*/>;

class InPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, MakesTheTextureMadeApart)
{
    const auto [method, format, evenLight, topLeft] = GetParam();
    const TextureSettings settings = SettingsOf(method, evenLight, topLeft);
    const QImage input = Noise(kWidth, kHeight, format, 7);
    const CapturePlan plan = PlanTexture(kWidth, kHeight, {0, 0, kWidth, kHeight}, settings);
    ASSERT_TRUE(IsWholePicture(plan, kWidth, kHeight));

    const Result<TexturePictures> apart = MakeTexturePictures(input, plan, settings);
    ASSERT_TRUE(apart) << apart.error.toStdString();
    QImage given = input.copy(); // a picture of its own, as the command line's decoded one
    const uchar* pixels = given.constBits();
    const Result<std::vector<QImage>> placed = MakeTexturesInPlace(Given(std::move(given)), plan, settings);
    ASSERT_TRUE(placed) << placed.error.toStdString();
    ASSERT_EQ(placed.value.size(), 1u);
    const QImage& texture = placed.value.front();
    EXPECT_EQ(texture.constBits(), pixels) << "made in the picture's own memory";
    EXPECT_EQ(texture.format(), format);
    ASSERT_EQ(texture.size(), apart.value.texture.size());
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(std::memcmp(texture.constScanLine(y), apart.value.texture.constScanLine(y),
                              std::size_t(texture.width()) * std::size_t(texture.depth() / 8)),
                  0)
            << "row " << y;
}

const QImage::Format kFormats[] = {QImage::Format_RGB32,       QImage::Format_ARGB32,
                                   QImage::Format_RGBX64,      QImage::Format_RGBA64,
                                   QImage::Format_Grayscale16, QImage::Format_RGBX32FPx4,
                                   QImage::Format_RGBA32FPx4};

std::string CaseName(const testing::TestParamInfo<InPlaceCase>& info)
{
    const auto& [method, format, evenLight, topLeft] = info.param;
    return std::string(MethodOf(method).name) + "Format" + std::to_string(int(format)) +
           (evenLight ? "EvenLight" : "") + (topLeft ? "TopLeft" : "BottomRight");
}

INSTANTIATE_TEST_SUITE_P(EveryMethodAndLayout, InPlace,
                         testing::Combine(testing::Values(TextureMethod::Mirror, TextureMethod::Smooth,
                                                          TextureMethod::Cut, TextureMethod::Patch),
                                          testing::ValuesIn(kFormats), testing::Bool(), testing::Bool()),
                         CaseName);

// Colour, a 16-bit height (so a cut makes its guide of both), a normal map and a mask.
TEST(InPlaceMaterial, EveryMapIsTheTextureMadeApart)
{
    for (const TextureMethod method : {TextureMethod::Mirror, TextureMethod::Cut, TextureMethod::Patch}) {
        const TextureSettings settings = SettingsOf(method, false, false);
        const std::vector<MaterialInput> maps{{Noise(kWidth, kHeight, QImage::Format_RGB32, 1), MapRole::Colour},
                                              {Noise(kWidth, kHeight, QImage::Format_Grayscale16, 2), MapRole::Height},
                                              {Noise(kWidth, kHeight, QImage::Format_RGBX64, 3), MapRole::NormalGl},
                                              {Noise(kWidth, kHeight, QImage::Format_ARGB32, 4), MapRole::Mask}};
        const CapturePlan plan = PlanTexture(kWidth, kHeight, {0, 0, kWidth, kHeight}, settings);
        const Result<MaterialPictures> apart = MakeMaterialPictures(maps, plan, settings);
        ASSERT_TRUE(apart) << apart.error.toStdString();
        std::vector<MaterialInput> given;
        for (const MaterialInput& map : maps)
            given.push_back({map.picture.copy(), map.role});
        const Result<std::vector<QImage>> placed = MakeTexturesInPlace(std::move(given), plan, settings);
        ASSERT_TRUE(placed) << placed.error.toStdString();
        ASSERT_EQ(placed.value.size(), maps.size());
        for (std::size_t i = 0; i < maps.size(); ++i)
            EXPECT_EQ(placed.value[i], apart.value.textures[i]) << MethodOf(method).name << ", map " << i;
    }
}

// A picture the caller still holds is copied before it is written; the texture keeps
// none of the picture's texts or resolution, only an OpenEXR's samples' type.
TEST(InPlaceMaterial, LeavesASharedPictureAloneAndKeepsOnlyTheSamplesType)
{
    QImage input = Noise(kWidth, kHeight, QImage::Format_RGBA32FPx4, 5);
    input.setText(QStringLiteral("Comment"), QStringLiteral("from the file"));
    input.setText(QLatin1StringView(kExrSampleText), QStringLiteral("half"));
    input.setDotsPerMeterX(11811);
    input.setDotsPerMeterY(11811);
    const QImage kept = input.copy();
    const TextureSettings settings;
    const CapturePlan plan = PlanTexture(kWidth, kHeight, {0, 0, kWidth, kHeight}, settings);
    const Result<std::vector<QImage>> placed = MakeTexturesInPlace(Given(input), plan, settings);
    ASSERT_TRUE(placed) << placed.error.toStdString();
    EXPECT_EQ(input, kept);
    const Result<TexturePictures> apart = MakeTexturePictures(input, plan, settings);
    ASSERT_TRUE(apart);
    const QImage& texture = placed.value.front();
    EXPECT_EQ(texture, apart.value.texture);
    EXPECT_EQ(texture.textKeys(), apart.value.texture.textKeys());
    EXPECT_EQ(texture.text(QLatin1StringView(kExrSampleText)), QStringLiteral("half"));
    EXPECT_EQ(texture.dotsPerMeterX(), apart.value.texture.dotsPerMeterX());
    EXPECT_EQ(texture.dotsPerMeterY(), apart.value.texture.dotsPerMeterY());
}

// Only the whole picture at its own size is made in place: a part of it, or the whole
// resized, is refused.
TEST(InPlaceMaterial, ARegionThatIsNotTheWholePictureIsRefused)
{
    TextureSettings resized;
    resized.resize = true;
    resized.outputWidth = kWidth + 1;
    resized.outputHeight = kHeight;
    const struct {
        const char* name;
        SelectionRect region;
        TextureSettings settings;
    } cases[] = {{"part", {1, 0, kWidth - 1, kHeight}, {}}, {"resized", {0, 0, kWidth, kHeight}, resized}};
    for (const auto& c : cases) {
        const QImage input = Noise(kWidth, kHeight, QImage::Format_RGB32, 6);
        const CapturePlan plan = PlanTexture(kWidth, kHeight, c.region, c.settings);
        EXPECT_FALSE(IsWholePicture(plan, kWidth, kHeight)) << c.name;
        const Result<std::vector<QImage>> placed = MakeTexturesInPlace(Given(input.copy()), plan, c.settings);
        EXPECT_FALSE(placed) << c.name;
        EXPECT_EQ(placed.kind, FailureKind::Refused) << c.name;
    }
}

// In place, a run's peak is the method's scratch and a made guide alone: no work picture,
// no texture, no screen copies.
TEST(InPlaceMaterial, ItsPeakCountsNoPictures)
{
    const std::vector<MapLayout> maps{{PixelLayout::Bgrx8, MapRole::Colour}, {PixelLayout::Grey16, MapRole::Height}};
    const CapturePlan plan = PlanTexture(64, 48, {0, 0, 64, 48}, {});
    const std::uint64_t pixels = 64 * 48;
    // The cut's path byte for each map, and the guide's pixel of the colour's layout.
    EXPECT_EQ(MaterialPeakBytes(plan, TextureMethod::Cut, maps, false, RunPictures::InPlace), pixels * (1 + 1 + 4));
    EXPECT_EQ(MaterialPeakBytes(plan, TextureMethod::Mirror, maps, false, RunPictures::InPlace), 0u);
    EXPECT_EQ(PeakBytes(plan, TextureMethod::Smooth, PixelLayout::Rgba16, false, RunPictures::InPlace),
              pixels * (8 + 2));
}

} // namespace
} // namespace tess

// EMFs that are one bitmap open pixel for pixel, whichever way other programs store it;
// drawn EMFs open at their frame's size at 96 dpi.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QDir>

#include <fontconfig/fontconfig.h>

namespace tess::test {
namespace {

struct BitmapCase {
    const char* name;
    EmfBitmap kind;
};

void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }

class BitmapEmfOpens : public InTempFolder<::testing::TestWithParam<BitmapCase>> {};

TEST_P(BitmapEmfOpens, PixelForPixel)
{
    const QImage picture = Detailed(33, 19);
    const QString path = Path(QStringLiteral("bitmap.emf"));
    WriteFile(path, BitmapEmf(picture, GetParam().kind));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), QImage::Format_RGB32);
    EXPECT_EQ(MaxDifference(picture, opened.value), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, BitmapEmfOpens,
    ::testing::Values(BitmapCase{"stretchdibits_32bit_bottom_up", EmfBitmap::StretchBottomUp32},
                      BitmapCase{"stretchdibits_24bit_top_down_between_state_records", EmfBitmap::StretchTopDown24},
                      BitmapCase{"setdibitstodevice_24bit_bottom_up", EmfBitmap::SetDibitsBottomUp24}),
    [](const auto& info) { return std::string(info.param.name); });

class DrawnEmf : public InTempFolder<> {};

// Its frame is 143 x 71 pixels at 96 dpi; its bounds say nothing of the size it opens at.
TEST_F(DrawnEmf, OpensAtItsFrameSize)
{
    const std::vector<Box> boxes = {{0, 0, 143, 71, QColor(250, 200, 10)}};
    const QString path = Path(QStringLiteral("drawn.emf"));
    WriteFile(path, BoxesEmf(143, 71, boxes));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.size(), QSize(143, 71));
    EXPECT_EQ(MaxDifferenceInsideAreas(BoxesPicture(143, 71, boxes), opened.value), 0);
}

// Text given as glyph indices sends libemf2svg to fontconfig for the font's file, and
// the library then shuts fontconfig down under Qt. Fontconfig must come out as it was:
// the same configuration (marked here by its rescan interval), not a new one.
TEST(GlyphIndexText, LeavesFontconfigAsItWas)
{
    ASSERT_TRUE(FcConfigSetRescanInterval(nullptr, 4321));
    const PictureResult opened =
        LoadPicture(QDir(QStringLiteral(REAL_PICTURES_DIR)).filePath(QStringLiteral("libemf2svg/test-183.emf")));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(FcConfigGetRescanInterval(nullptr), 4321);
}

// A WMF with text draws it with the fonts the system has: dark pixels where the words
// stand, white beyond them.
class MetafileText : public InTempFolder<> {};

TEST_F(MetafileText, WmfTextIsDrawn)
{
    const QString path = Path(QStringLiteral("text.wmf"));
    WriteFile(path, BoxesWmf(200, 60, {{150, 40, 190, 55, Qt::blue}}, "Tessellate"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.size(), QSize(200, 60));
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(opened.value.pixel(x, y)) < 96 && qBlue(opened.value.pixel(x, y)) < 160)
                ++dark;
    EXPECT_GT(dark, 100); // ten letters of 24 pixels leave a few hundred
    EXPECT_EQ(opened.value.pixel(5, 55), qRgb(255, 255, 255));
}

} // namespace
} // namespace tess::test

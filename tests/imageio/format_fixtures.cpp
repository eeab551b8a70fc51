#include "format_fixtures.h"

#include "test_pictures.h"

namespace tess::test {
namespace {

const std::vector<Box> kBoxes = {
    {0, 0, 40, 20, QColor(200, 30, 40)},
    {40, 20, 90, 60, QColor(20, 160, 60)},
    {10, 40, 30, 58, QColor(30, 40, 220)},
};

QImage DetailedPicture() { return Detailed(61, 37); }
QImage SmoothPicture() { return Smooth(64, 48); }
QImage PhotoCdPicture() { return Smooth(768, 512); }
QImage FewColours() { return FortyColours(45, 29); }
QImage TwoTonePicture() { return TwoTone(53, 21); }
QImage BoxesOnWhite() { return BoxesPicture(90, 60, kBoxes); }

// An AVIF that avifenc 0.11 wrote losslessly (-l) from the PNG beside it: no encoder
// but the program's own that the tests could run writes AVIF.
QImage AvifSource() { return QImage(QStringLiteral(REAL_PICTURES_DIR "/made/gradient_lossless.avif.ref.png")).convertToFormat(QImage::Format_RGB32); }
QByteArray AvifFile(const QImage&) { return ReadFile(QStringLiteral(REAL_PICTURES_DIR "/made/gradient_lossless.avif")); }

QByteArray RunLengthBmp(const QImage& picture)
{
    const QByteArray bmp = EncodeWithGm(picture, "BMP", true);
    EXPECT_EQ(bmp.at(30), 1) << "the fixture should be BI_RLE8";
    return bmp;
}

} // namespace

const std::vector<FormatFixture>& FormatFixtures()
{
    static const std::vector<FormatFixture> fixtures = {
        {"bmp", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "bmp"); }, 0, false},
        {"dib", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "bmp"); }, 0, false},
        {"rle", FewColours, RunLengthBmp, 0, false},
        {"wbmp", TwoTonePicture, [](const QImage& p) { return EncodeWithQt(p, "wbmp"); }, 0, false},
        {"gif", FewColours, [](const QImage& p) { return EncodeWithGm(p, "GIF"); }, 0, false},
        {"jpeg", SmoothPicture, [](const QImage& p) { return EncodeWithQt(p, "jpeg", 95); }, 8, false},
        {"jpg", SmoothPicture, [](const QImage& p) { return EncodeWithQt(p, "jpeg", 95); }, 8, false},
        // GraphicsMagick's own PCD round trip changes colours by up to 25.
        {"pcd", PhotoCdPicture, [](const QImage& p) { return EncodeWithGm(p, "PCD"); }, 26, false},
        {"pcx", DetailedPicture, [](const QImage& p) { return EncodeWithGm(p, "PCX"); }, 0, false},
        {"png", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "png"); }, 0, false},
        {"tga", DetailedPicture, [](const QImage& p) { return TgaFile(p); }, 0, false}, // the variant Qt's reader takes
        {"targa", DetailedPicture, [](const QImage& p) { return EncodeWithGm(p, "TGA"); }, 0, false},
        {"tif", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "tiff"); }, 0, false},
        {"tiff", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "tiff", -1, 1); }, 0, false},
        {"emf", BoxesOnWhite, [](const QImage&) { return BoxesEmf(90, 60, kBoxes); }, 0, true},
        {"wmf", BoxesOnWhite, [](const QImage&) { return BoxesWmf(90, 60, kBoxes); }, 0, true},
        {"webp", DetailedPicture, [](const QImage& p) { return EncodeWithQt(p, "webp", 100); }, 0, false}, // lossless
        {"exr", DetailedPicture, ExrFile, 0, false, QImage::Format_RGBX32FPx4},
        // GraphicsMagick writes JPEG XL lossy only, at its default quality.
        {"jxl", SmoothPicture, [](const QImage& p) { return EncodeWithGm(p, "JXL"); }, 32, false},
        {"avif", AvifSource, AvifFile, 0, false},
    };
    return fixtures;
}

int Difference(const FormatFixture& fixture, const QImage& expected, const QImage& opened)
{
    return fixture.drawing ? MaxDifferenceInsideAreas(expected, opened) : MaxDifference(expected, opened);
}

} // namespace tess::test

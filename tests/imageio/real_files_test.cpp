// Real files other programs made (tests/imageio/real, README there): each opens at its
// exact size, with every pixel within a stated tolerance of that project's reference
// rendering, read by Qt's PNG reader and laid over white. The malformed ones fail with a
// reason.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>

#include <cctype>
#include <cmath>

namespace tess::test {
namespace {

QString RealPath(const char* name) { return QDir(QStringLiteral(REAL_PICTURES_DIR)).filePath(QLatin1String(name)); }

QImage OverWhite(const QImage& reference)
{
    const QImage argb = reference.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const auto c = [a = qAlpha(p)](int v) { return int(std::nearbyint((v * a + 255.0 * (255 - a)) / 255.0)); };
            out.setPixel(x, y, qRgb(c(qRed(p)), c(qGreen(p)), c(qBlue(p))));
        }
    return out;
}

struct RealCase {
    const char* file;
    const char* reference;
    int tolerance; // 8-bit levels
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

// 5-bit channels of 16-bit TGAs are widened by bit replication here, by v·255/31
// rounded in the reference: one level apart at most.
const RealCase kCases[] = {
    {"gtk-logo-16bpp-bottom-right.tga", "gtk-logo-16bpp-bottom-right.tga.ref.png", 1},
    {"gtk-logo-24bpp-top-right.tga", "gtk-logo-24bpp-top-right.tga.ref.png", 0},
    {"gtk-logo-32bpp-bottom-left.tga", "gtk-logo-32bpp-bottom-left.tga.ref.png", 0},
    {"gtk-logo-rle-32bpp-top-right.tga", "gtk-logo-rle-32bpp-top-right.tga.ref.png", 0},
    {"gtk-logo-gray-16bpp-top-left.tga", "gtk-logo-gray-16bpp-top-left.tga.ref.png", 0},
    {"gtk-logo-gray-rle-8bpp-bottom-right.tga", "gtk-logo-gray-rle-8bpp-bottom-right.tga.ref.png", 0},
    {"gtk-logo-cmap-rle-8bpp-bottom-left.tga", "gtk-logo-cmap-rle-8bpp-bottom-left.tga.ref.png", 0},
    {"gtk-logo-cmap-8bpp-top-right.tga", "gtk-logo-cmap-8bpp-top-right.tga.ref.png", 0},
    {"animation.gif", "animation.0.png", 0},
    {"interlace.gif", "all-reds.png", 0},
};

TEST(RealFilesAreWhole, EveryFileHasItsReference)
{
    for (const RealCase& c : kCases) {
        EXPECT_TRUE(QFile::exists(RealPath(c.file))) << c.file;
        EXPECT_FALSE(QImage(RealPath(c.reference), "png").isNull()) << c.reference;
    }
}

class RealFile : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealFile, OpensAsItsReferenceShowsIt)
{
    const RealCase& c = GetParam();
    const PictureResult opened = LoadPicture(RealPath(c.file));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    const QImage expected = OverWhite(QImage(RealPath(c.reference), "png"));
    ASSERT_EQ(opened.picture.size(), expected.size());
    EXPECT_LE(MaxDifference(expected, opened.picture), c.tolerance);
}

std::string CaseName(const char* file)
{
    std::string name = file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(GdkPixbufSamples, RealFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseName(info.param.file); });

class MalformedRealFile : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedRealFile, FailsWithAReason)
{
    const PictureResult opened = LoadPicture(RealPath((std::string("malformed/") + GetParam()).c_str()));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(GdkPixbufFailures, MalformedRealFile,
                         ::testing::Values("colormap-image-without-colormap.tga", "overflow.tga", "DoS.tga",
                                           "bug776694.bmp", "invalid.1.bmp", "bug780269.tif",
                                           "bug784903-overflow-dimensions.tiff", "CVE-2017-2862.jpg",
                                           "invalid.1.gif", "invalid.1.png",
                                           // its image data stops short; GdkPixbuf shows what there is
                                           "bug696331.png"),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
} // namespace tess::test

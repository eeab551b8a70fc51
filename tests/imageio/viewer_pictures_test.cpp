// Pictures open as viewers show them: turned upright by their orientation tag, their
// alpha laid over white, 16-bit channels rounded to 8 bits, an embedded profile's
// colours converted to sRGB. Expected values are worked out here in floating point, apart
// from the codec's integer arithmetic.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>

#include <cmath>

namespace tess::test {
namespace {

int OverWhite(int c, int a) { return int(std::nearbyint((c * a + 255.0 * (255 - a)) / 255.0)); }
int EightBit(int v) { return int(std::nearbyint(v / 257.0)); }

// Every alpha level against three colour levels, one pixel each.
QImage Translucent()
{
    QImage image(256, 3, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int y = 0; y < 3; ++y)
            image.setPixel(a, y, qRgba(y * 120, 255 - y * 100, (a * 7) & 255, a));
    return image;
}

QImage TranslucentOverWhite()
{
    const QImage in = Translucent();
    QImage out(in.size(), QImage::Format_RGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = in.pixel(x, y);
            out.setPixel(x, y, qRgb(OverWhite(qRed(p), qAlpha(p)), OverWhite(qGreen(p), qAlpha(p)),
                                    OverWhite(qBlue(p), qAlpha(p))));
        }
    return out;
}

struct AlphaCase {
    const char* name;
    QByteArray (*file)();
    const char* suffix;
};

void PrintTo(const AlphaCase& c, std::ostream* out) { *out << c.name; }

const AlphaCase kAlphaCases[] = {
    {"png_rgba", [] { return EncodeWithQt(Translucent(), "png"); }, "png"},
    {"tga_32_bit", [] { return EncodeWithGm(Translucent(), "TGA"); }, "tga"},
    {"bmp_32_bit_with_alpha", [] { return EncodeWithGm(Translucent(), "BMP"); }, "bmp"},
};

class AlphaOverWhite : public InTempFolder<::testing::TestWithParam<AlphaCase>> {};

TEST_P(AlphaOverWhite, EveryLevel)
{
    const AlphaCase& c = GetParam();
    const QString path = Path(QStringLiteral("alpha.") + QLatin1String(c.suffix));
    WriteFile(path, c.file());
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(MaxDifference(TranslucentOverWhite(), opened.picture), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlphaOverWhite, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pasted pictures are laid over white too, held in the process or as bytes.
TEST(PastedAlpha, OverWhite)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setImageData(Translucent());
    clipboard->setMimeData(data);
    PictureResult pasted = PastePicture();
    ASSERT_TRUE(pasted) << pasted.error.toStdString();
    EXPECT_EQ(MaxDifference(TranslucentOverWhite(), pasted.picture), 0);

    data = new QMimeData;
    data->setData(QStringLiteral("image/png"), EncodeWithQt(Translucent(), "png"));
    clipboard->setMimeData(data);
    pasted = PastePicture();
    ASSERT_TRUE(pasted) << pasted.error.toStdString();
    EXPECT_EQ(MaxDifference(TranslucentOverWhite(), pasted.picture), 0);
    clipboard->clear();
}

// 16-bit samples around every rounding boundary of the first levels and the top.
class SixteenBit : public InTempFolder<> {};

TEST_F(SixteenBit, RoundToNearestEightBitLevel)
{
    QImage wide(64, 2, QImage::Format_RGBA64);
    for (int x = 0; x < 64; ++x) {
        const quint16 low = quint16(x * 257 / 8 + 120), high = quint16(65535 - x * 67);
        wide.setPixelColor(x, 0, QColor::fromRgba64(low, high, quint16(x * 1031), 65535));
        wide.setPixelColor(x, 1, QColor::fromRgba64(high, low, 128, 65535));
    }
    const QString path = Path(QStringLiteral("wide.png"));
    WriteFile(path, EncodeWithQt(wide, "png"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgba64 w = wide.pixelColor(x, y).rgba64();
            const QRgb got = opened.picture.pixel(x, y);
            EXPECT_EQ(qRed(got), EightBit(w.red())) << x << "," << y;
            EXPECT_EQ(qGreen(got), EightBit(w.green())) << x << "," << y;
            EXPECT_EQ(qBlue(got), EightBit(w.blue())) << x << "," << y;
        }
}

// A JPEG with an EXIF block holding only the orientation tag.
QByteArray JpegWithOrientation(const QImage& picture, int orientation)
{
    const QByteArray jpeg = EncodeWithQt(picture, "jpeg", 100);
    QByteArray tiff = QByteArray::fromHex("49492a0008000000" // little-endian, first IFD at 8
                                          "0100"             // one entry
                                          "1201030001000000"); // orientation, SHORT, 1
    tiff += char(orientation);
    tiff += QByteArray::fromHex("00000000000000"); // value padding, no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1 = QByteArray::fromHex("ffe1");
    app1 += char((body.size() + 2) >> 8);
    app1 += char((body.size() + 2) & 0xFF);
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

QByteArray TiffWithOrientation(const QImage& picture, int orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // Qt writes the orientation tag from the transformation, keeping the pixels as they are.
    static const QImageIOHandler::Transformations kTags[] = {
        {}, QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270};
    writer.setTransformation(kTags[orientation]);
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

// The picture as a viewer shows a file whose stored pixels are `stored`, by the tag's
// definition: where the stored picture's first row and column go.
QImage Upright(const QImage& stored, int orientation)
{
    const int w = stored.width(), h = stored.height();
    const bool swaps = orientation >= 5;
    QImage out(swaps ? h : w, swaps ? w : h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ox = x, oy = y;
            switch (orientation) {
            case 2: ox = w - 1 - x; break;
            case 3: ox = w - 1 - x; oy = h - 1 - y; break;
            case 4: oy = h - 1 - y; break;
            case 5: ox = y; oy = x; break;
            case 6: ox = h - 1 - y; oy = x; break;
            case 7: ox = h - 1 - y; oy = w - 1 - x; break;
            case 8: ox = y; oy = w - 1 - x; break;
            }
            out.setPixel(ox, oy, stored.pixel(x, y));
        }
    return out;
}

struct OrientationCase {
    const char* suffix;
    QByteArray (*file)(const QImage&, int);
    int tolerance;
};

class Orientation : public InTempFolder<::testing::TestWithParam<std::tuple<OrientationCase, int>>> {};

TEST_P(Orientation, TurnsThePictureUpright)
{
    const auto& [c, orientation] = GetParam();
    const QImage stored = Smooth(40, 24);
    const QString path = Path(QStringLiteral("turned.") + QLatin1String(c.suffix));
    WriteFile(path, c.file(stored, orientation));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_LE(MaxDifference(Upright(stored, orientation), opened.picture), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTag, Orientation,
    ::testing::Combine(::testing::Values(OrientationCase{"jpg", JpegWithOrientation, 8},
                                         OrientationCase{"tif", TiffWithOrientation, 0}),
                       ::testing::Range(1, 9)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).suffix) + "_" + std::to_string(std::get<1>(info.param));
    });

// Display P3 to sRGB, worked out from the two spaces' definitions.
double Linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Encoded(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

QRgb P3ToSrgb(QRgb p)
{
    const double r = Linear(qRed(p) / 255.0), g = Linear(qGreen(p) / 255.0), b = Linear(qBlue(p) / 255.0);
    const double sr = 1.2249401 * r - 0.2249404 * g;
    const double sg = -0.0420569 * r + 1.0420571 * g;
    const double sb = -0.0196376 * r - 0.0786361 * g + 1.0982735 * b;
    return qRgb(int(std::nearbyint(Encoded(sr) * 255)), int(std::nearbyint(Encoded(sg) * 255)),
                int(std::nearbyint(Encoded(sb) * 255)));
}

class Profile : public InTempFolder<> {};

TEST_F(Profile, DisplayP3BecomesSrgb)
{
    QImage p3 = Smooth(32, 32);
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString path = Path(QStringLiteral("p3.png"));
    WriteFile(path, EncodeWithQt(p3, "png"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    QImage expected(p3.size(), QImage::Format_RGB32);
    for (int y = 0; y < p3.height(); ++y)
        for (int x = 0; x < p3.width(); ++x)
            expected.setPixel(x, y, P3ToSrgb(p3.pixel(x, y)));
    EXPECT_LE(MaxDifference(expected, opened.picture), 1);
    EXPECT_GE(MaxDifference(p3, opened.picture), 10); // the conversion did happen
}

} // namespace
} // namespace tess::test

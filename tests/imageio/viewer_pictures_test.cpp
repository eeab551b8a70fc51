// Pictures open as viewers show them and keep what they hold: turned upright by their
// orientation tag, their alpha and their 16-bit samples kept, an embedded profile's
// colours converted to sRGB, a gAMA of 1/2.2 read as sRGB. Expected values are worked
// out here in floating point from the definitions.
#include "imageio/material_names.h"
#include "imageio/picture_codec.h"
#include "imageio/run/texture_pictures.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace tess::test {
namespace {

// Every alpha level against three colour levels, one pixel each.
QImage Translucent()
{
    QImage image(256, 3, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int y = 0; y < 3; ++y)
            image.setPixel(a, y, qRgba(y * 120, 255 - y * 100, (a * 7) & 255, a));
    return image;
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

class AlphaKept : public InTempFolder<::testing::TestWithParam<AlphaCase>> {};

TEST_P(AlphaKept, EveryLevel)
{
    const AlphaCase& c = GetParam();
    const QString path = Path(QStringLiteral("alpha.") + QLatin1String(c.suffix));
    WriteFile(path, c.file());
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), QImage::Format_ARGB32);
    EXPECT_EQ(MaxDifferenceWithAlpha(Translucent(), opened.value), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlphaKept, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An RGBA file whose every pixel is opaque is held without alpha, byte for byte.
TEST(OpaqueAlpha, IsNoAlpha)
{
    QImage opaque = Smooth(40, 24).convertToFormat(QImage::Format_ARGB32);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("opaque.png"));
    WriteFile(path, EncodeWithQt(opaque, "png"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), QImage::Format_RGB32);
    EXPECT_EQ(MaxDifference(opaque, opened.value), 0);
}

// Pasted pictures keep their alpha too, held in the process or as bytes.
TEST(PastedAlpha, Kept)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setImageData(Translucent());
    clipboard->setMimeData(data);
    PictureResult pasted = PastePicture();
    ASSERT_TRUE(pasted) << pasted.error.toStdString();
    EXPECT_EQ(pasted.value.format(), QImage::Format_ARGB32);
    EXPECT_EQ(MaxDifferenceWithAlpha(Translucent(), pasted.value), 0);

    data = new QMimeData;
    data->setData(QStringLiteral("image/png"), EncodeWithQt(Translucent(), "png"));
    clipboard->setMimeData(data);
    pasted = PastePicture();
    ASSERT_TRUE(pasted) << pasted.error.toStdString();
    EXPECT_EQ(MaxDifferenceWithAlpha(Translucent(), pasted.value), 0);
    clipboard->clear();
}

// 16-bit samples around every 8-bit rounding boundary, and the top: every one is kept,
// in the held format for its kind (grey, colour, colour with alpha).
struct DeepCase {
    const char* name;
    QImage::Format written;
    QImage::Format held;
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }

QImage Deep(QImage::Format format)
{
    QImage wide(64, 3, QImage::Format_RGBA64);
    for (int x = 0; x < 64; ++x) {
        const quint16 low = quint16(x * 257 / 8 + 120), high = quint16(65535 - x * 67);
        const bool alpha = format == QImage::Format_RGBA64;
        wide.setPixelColor(x, 0, QColor::fromRgba64(low, high, quint16(x * 1031), alpha ? quint16(x * 1000) : 65535));
        wide.setPixelColor(x, 1, QColor::fromRgba64(high, low, 128, alpha ? high : 65535));
        wide.setPixelColor(x, 2, QColor::fromRgba64(low, low, low, 65535));
    }
    return wide.convertToFormat(format);
}

class SixteenBit : public InTempFolder<::testing::TestWithParam<DeepCase>> {};

TEST_P(SixteenBit, EverySampleKept)
{
    const DeepCase& c = GetParam();
    const QImage written = Deep(c.written);
    const QString path = Path(QStringLiteral("wide.png"));
    WriteFile(path, EncodeWithQt(written, "png"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), c.held);
    ASSERT_EQ(opened.value.size(), written.size());
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x) {
            const QRgba64 w = written.pixelColor(x, y).rgba64(), got = opened.value.pixelColor(x, y).rgba64();
            EXPECT_EQ(got.alpha(), w.alpha()) << x << "," << y;
            if (w.alpha() == 0)
                continue;
            EXPECT_EQ(got.red(), w.red()) << x << "," << y;
            EXPECT_EQ(got.green(), w.green()) << x << "," << y;
            EXPECT_EQ(got.blue(), w.blue()) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SixteenBit,
                         ::testing::Values(DeepCase{"grey", QImage::Format_Grayscale16, QImage::Format_Grayscale16},
                                           DeepCase{"colour", QImage::Format_RGBX64, QImage::Format_RGBX64},
                                           DeepCase{"colour_with_alpha", QImage::Format_RGBA64,
                                                    QImage::Format_RGBA64}),
                         [](const auto& info) { return std::string(info.param.name); });

// A JPEG with an EXIF block holding only the orientation tag, of type SHORT as the
// standard has it, or LONG as some writers store it; the block first, or after the JFIF
// block Qt's writer puts first, as cameras' files that went through an editor have them.
QByteArray JpegWithOrientationOfType(const QImage& picture, int orientation, bool asLong, bool afterJfif = false)
{
    const QByteArray encoded = EncodeWithQt(picture, "jpeg", 100);
    EXPECT_TRUE(encoded.mid(2, 2) == "\xFF\xE0" && encoded.mid(6, 5) == QByteArray("JFIF\0", 5));
    const qsizetype at = afterJfif ? 4 + ((uchar(encoded[4]) << 8) | uchar(encoded[5])) : 2;
    QByteArray tiff = QByteArray::fromHex("49492a0008000000" // little-endian, first IFD at 8
                                          "0100"             // one entry
                                          "1201");           // orientation
    tiff += QByteArray::fromHex(asLong ? "0400" : "0300") + QByteArray::fromHex("01000000"); // one value
    tiff += char(orientation);
    tiff += QByteArray::fromHex("00000000000000"); // value padding, no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1 = QByteArray::fromHex("ffe1");
    app1 += char((body.size() + 2) >> 8);
    app1 += char((body.size() + 2) & 0xFF);
    return encoded.left(at) + app1 + body + encoded.mid(at);
}

QByteArray JpegWithOrientation(const QImage& picture, int orientation)
{
    return JpegWithOrientationOfType(picture, orientation, false);
}

QByteArray JpegWithLongOrientation(const QImage& picture, int orientation)
{
    return JpegWithOrientationOfType(picture, orientation, true);
}

QByteArray JpegWithJfifFirst(const QImage& picture, int orientation)
{
    return JpegWithOrientationOfType(picture, orientation, false, true);
}

// The same, with an XMP block in an APP1 segment ahead of the EXIF one, as some editors
// write them.
QByteArray JpegWithXmpFirst(const QImage& picture, int orientation)
{
    const QByteArray jpeg = JpegWithOrientation(picture, orientation);
    const QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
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
    const char* name;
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
    EXPECT_LE(MaxDifference(Upright(stored, orientation), opened.value), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTag, Orientation,
    ::testing::Combine(::testing::Values(OrientationCase{"jpg", "jpg", JpegWithOrientation, 8},
                                         OrientationCase{"jpg_xmp_first", "jpg", JpegWithXmpFirst, 8},
                                         OrientationCase{"jpg_long_tag", "jpg", JpegWithLongOrientation, 8},
                                         OrientationCase{"jpg_after_jfif", "jpg", JpegWithJfifFirst, 8},
                                         OrientationCase{"tif", "tif", TiffWithOrientation, 0}),
                       ::testing::Range(1, 9)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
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

// A whole Display P3 picture in sRGB, pixel by pixel.
QImage P3ToSrgb(const QImage& p3)
{
    QImage srgb(p3.size(), QImage::Format_RGB32);
    for (int y = 0; y < p3.height(); ++y)
        for (int x = 0; x < p3.width(); ++x)
            srgb.setPixel(x, y, P3ToSrgb(p3.pixel(x, y)));
    return srgb;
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
    EXPECT_LE(MaxDifference(P3ToSrgb(p3), opened.value), 1);
    EXPECT_GE(MaxDifference(p3, opened.value), 10); // the conversion did happen
}

// A 16-bit picture's profile is converted at 16 bits: the result stays 16-bit, its
// samples not cut to 8-bit levels, near the exact conversion. Qt's transfer tables are
// coarse where sRGB's curve is steep (dark values): there it is off by up to 0.7 of an
// 8-bit level (180 units).
TEST(SixteenBitProfile, ConvertedAtSixteenBits)
{
    QImage p3(256, 4, QImage::Format_RGBX64);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            p3.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 257 + y * 61), quint16(65535 - x * 200 - y * 7),
                                                      quint16((x * 997 + y * 5003) % 65536), 65535));
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p3_16.png"));
    WriteFile(path, EncodeWithQt(p3, "png"));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), QImage::Format_RGBX64);
    double worst = 0;
    int betweenLevels = 0; // samples no 8-bit level could hold
    for (int y = 0; y < p3.height(); ++y)
        for (int x = 0; x < p3.width(); ++x) {
            const QRgba64 in = p3.pixelColor(x, y).rgba64(), got = opened.value.pixelColor(x, y).rgba64();
            const double r = Linear(in.red() / 65535.0), g = Linear(in.green() / 65535.0), b = Linear(in.blue() / 65535.0);
            const double expected[] = {Encoded(1.2249401 * r - 0.2249404 * g) * 65535,
                                       Encoded(-0.0420569 * r + 1.0420571 * g) * 65535,
                                       Encoded(-0.0196376 * r - 0.0786361 * g + 1.0982735 * b) * 65535};
            const quint16 actual[] = {got.red(), got.green(), got.blue()};
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(expected[c] - actual[c]));
                betweenLevels += actual[c] % 257 != 0;
            }
        }
    EXPECT_LE(worst, 180.0);
    EXPECT_GT(betweenLevels, p3.width() * p3.height() * 3 / 2);
}

// A PNG with chunks put right after its header.
QByteArray WithChunks(const QByteArray& png, const std::vector<std::pair<const char*, QByteArray>>& chunks)
{
    constexpr qsizetype kAfterHeader = 8 + 25;
    QByteArray added;
    for (const auto& [type, data] : chunks) {
        Put32BigEndian(added, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        added += body;
        Put32BigEndian(added, Crc32(body));
    }
    return png.left(kAfterHeader) + added + png.mid(kAfterHeader);
}

QByteArray Gama(quint32 gamma)
{
    QByteArray data;
    Put32BigEndian(data, gamma);
    return data;
}

QByteArray Chrm(std::initializer_list<quint32> coordinates)
{
    QByteArray data;
    for (quint32 c : coordinates)
        Put32BigEndian(data, c);
    return data;
}

const QByteArray kSrgbChrm = Chrm({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000});
const QByteArray kAdobeChrm = Chrm({31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000});

// What a file of pure-power gamma `fileGamma` (gAMA's number) shows in sRGB.
QRgb PowerToSrgb(QRgb p, quint32 fileGamma)
{
    const auto c = [fileGamma](int v) {
        return int(std::nearbyint(Encoded(std::pow(v / 255.0, 100000.0 / fileGamma)) * 255));
    };
    return qRgb(c(qRed(p)), c(qGreen(p)), c(qBlue(p)));
}

struct GammaCase {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> chunks;
    quint32 convertedFrom; // gAMA's number the pixels are converted from; 0: kept as stored
};

void PrintTo(const GammaCase& c, std::ostream* out) { *out << c.name; }

const GammaCase kGammaCases[] = {
    {"one_over_2_2", {{"gAMA", Gama(45455)}}, 0},
    {"one_over_2_2_srgb_primaries", {{"gAMA", Gama(45455)}, {"cHRM", kSrgbChrm}}, 0},
    {"within_one_percent", {{"gAMA", Gama(45100)}}, 0},
    {"within_one_percent_above", {{"gAMA", Gama(45900)}}, 0},
    {"srgb_chunk", {{"sRGB", QByteArray(1, '\0')}}, 0},
    {"outside_one_percent", {{"gAMA", Gama(44900)}}, 44900},
    {"linear", {{"gAMA", Gama(100000)}}, 100000},
    {"gamma_2_5", {{"gAMA", Gama(40000)}}, 40000},
};

class PngGamma : public InTempFolder<::testing::TestWithParam<GammaCase>> {};

TEST_P(PngGamma, OrdinaryGammaKeepsStoredValues)
{
    const GammaCase& c = GetParam();
    const QImage stored = Smooth(48, 32).convertToFormat(QImage::Format_RGB32);
    const QString path = Path(QStringLiteral("gamma.png"));
    WriteFile(path, WithChunks(EncodeWithQt(stored, "png"), c.chunks));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), QImage::Format_RGB32);
    if (c.convertedFrom == 0) {
        EXPECT_EQ(MaxDifference(stored, opened.value), 0);
        return;
    }
    QImage expected(stored.size(), QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            expected.setPixel(x, y, PowerToSrgb(stored.pixel(x, y), c.convertedFrom));
    EXPECT_LE(MaxDifference(expected, opened.value), 1);
    EXPECT_GE(MaxDifference(stored, opened.value), 2); // the conversion did happen
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngGamma, ::testing::ValuesIn(kGammaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Other primaries than sRGB's make the file something else than sRGB: it is converted.
TEST(PngGammaOtherPrimaries, IsNotTakenAsSrgb)
{
    const QImage stored = Smooth(48, 32).convertToFormat(QImage::Format_RGB32);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("adobe.png"));
    WriteFile(path, WithChunks(EncodeWithQt(stored, "png"), {{"gAMA", Gama(45455)}, {"cHRM", kAdobeChrm}}));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_GE(MaxDifference(stored, opened.value), 2);
}

// An embedded profile wins over a gAMA of 1/2.2: the colours are the profile's.
TEST(PngGammaWithProfile, ProfileIsConverted)
{
    QImage p3 = Smooth(32, 32);
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p3.png"));
    WriteFile(path, WithChunks(EncodeWithQt(p3, "png"), {{"gAMA", Gama(45455)}}));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_LE(MaxDifference(P3ToSrgb(p3), opened.value), 1);
}

// A 16-bit grey height map with the usual gAMA keeps every sample.
TEST(PngGammaSixteenBitGrey, Kept)
{
    const QImage stored = Deep(QImage::Format_Grayscale16);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("height.png"));
    WriteFile(path, WithChunks(EncodeWithQt(stored, "png"), {{"gAMA", Gama(45455)}}));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), QImage::Format_Grayscale16);
    ASSERT_EQ(opened.value.size(), stored.size());
    for (int y = 0; y < stored.height(); ++y)
        EXPECT_EQ(std::memcmp(opened.value.constScanLine(y), stored.constScanLine(y), std::size_t(stored.width()) * 2),
                  0)
            << "row " << y;
}

// A data map's file with a colour profile or a gamma, as real files carry them: an iCCP
// of another space than sRGB (a tool's working space) or a gAMA other than 1/2.2.
QByteArray Iccp(const QColorSpace& space)
{
    // The profile's name, its ending zero, the compression method 0, then the zlib stream
    // (qCompress puts the length before it).
    return QByteArray("icc", 4) + QByteArray(1, '\0') + qCompress(space.iccProfile()).mid(4);
}

struct DataMapCase {
    const char* name;
    QImage::Format format;
    std::vector<std::pair<const char*, QByteArray>> chunks;
};

void PrintTo(const DataMapCase& c, std::ostream* out) { *out << c.name; }

class DataMapColours : public ::testing::TestWithParam<DataMapCase> {};

// Decoded for a normal map, the samples are the file's whatever its chunks say (shown as
// colour they change, so the chunks are read); made into a texture with a colour map
// through MakeMaterialPictures, the normal map's texture is the one its stored numbers
// make without any chunk.
TEST_P(DataMapColours, ANormalMapKeepsTheNumbersItStores)
{
    const DataMapCase& c = GetParam();
    const QImage stored = Smooth(48, 32).convertToFormat(c.format);
    QTemporaryDir folder;
    const QString tagged = folder.filePath(QStringLiteral("tagged_normal.png")),
                  plain = folder.filePath(QStringLiteral("plain_normal.png"));
    WriteFile(tagged, WithChunks(EncodeWithQt(stored, "png"), c.chunks));
    WriteFile(plain, EncodeWithQt(stored, "png"));
    const PictureResult asData = LoadPicture(tagged, {}, ColoursOf(MapRole::NormalGl));
    const PictureResult asColour = LoadPicture(tagged, {}, ColoursOf(MapRole::Colour));
    const PictureResult reference = LoadPicture(plain, {}, ColoursOf(MapRole::NormalGl));
    ASSERT_TRUE(asData && asColour && reference) << asData.error.toStdString() << asColour.error.toStdString();
    ASSERT_EQ(asData.value.format(), reference.value.format());
    EXPECT_EQ(asData.value, reference.value);
    EXPECT_EQ(MaxDifference(stored.convertToFormat(asData.value.format()), asData.value), 0);
    EXPECT_GE(MaxDifference(reference.value, asColour.value), 2);

    const QImage colour = Smooth(48, 32).convertToFormat(QImage::Format_RGB32);
    TextureSettings settings;
    settings.method = TextureMethod::Cut;
    const CapturePlan plan = PlanTexture(48, 32, {0, 0, 48, 32}, settings);
    const auto normalTexture = [&](const QImage& normal) {
        const Result<MaterialPictures> made =
            MakeMaterialPictures({{colour, MapRole::Colour}, {normal, MapRole::NormalGl}}, plan, settings);
        EXPECT_TRUE(made) << made.error.toStdString();
        return made ? made.value.textures[1] : QImage();
    };
    EXPECT_EQ(normalTexture(asData.value), normalTexture(reference.value));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, DataMapColours,
    ::testing::Values(DataMapCase{"AdobeProfile8", QImage::Format_RGB32, {{"iCCP", Iccp(QColorSpace::AdobeRgb)}}},
                      DataMapCase{"LinearGamma8", QImage::Format_RGB32, {{"gAMA", Gama(100000)}}},
                      DataMapCase{"GammaAndPrimaries16", QImage::Format_RGBX64,
                                  {{"gAMA", Gama(40000)}, {"cHRM", kAdobeChrm}}},
                      DataMapCase{"ProPhotoProfile16", QImage::Format_RGBX64,
                                  {{"iCCP", Iccp(QColorSpace::ProPhotoRgb)}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test

// WebP, OpenEXR, JPEG XL and AVIF through the codec: round trips per held format, the file
// each writer makes read back by another reader (Qt's WebP plug-in, the OpenEXR library's
// own RGBA interface, GraphicsMagick for JPEG XL and AVIF), the sample type an OpenEXR texture is
// saved in, and the channels an OpenEXR file may bring.
#include "imageio/eight_bit_copy.h"
#include "imageio/formats/exr_codec.h"
#include "imageio/picture_codec.h"
#include "imageio/run/texture_pictures.h"
#include "test_pictures.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tess::test {
namespace {

// A file's bytes opened as the program opens a file: each of these formats is known by
// its signature, so the name says nothing.
PictureResult DecodePictureBytes(const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return Failure{QStringLiteral("The test could not write its file")};
    file.close();
    return LoadPicture(path);
}

const SaveFormat& Format(const char* code) { return *FindSaveFormat(QString::fromLatin1(code)); }

QByteArray Encoded(const QImage& picture, const char* code)
{
    const Result<QByteArray> encoded = EncodePicture(picture, Format(code), {});
    EXPECT_TRUE(encoded) << encoded.error.toStdString();
    return encoded.value;
}

// Every sample of a float picture, in memory order.
std::vector<float> Floats(const QImage& picture)
{
    std::vector<float> samples;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const float*>(picture.constScanLine(y));
        samples.insert(samples.end(), row, row + 4 * picture.width());
    }
    return samples;
}

// A float picture whose samples run past both ends of 0..1, alpha (where it has it)
// from 0 to 1 with some pixels wholly transparent.
QImage FloatPicture(int width, int height, bool alpha)
{
    QImage picture(width, height, alpha ? QImage::Format_RGBA32FPx4 : QImage::Format_RGBX32FPx4);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<float*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[4 * x] = float(x) / 3.0f - 1.0f;          // -1 .. beyond 1
            row[4 * x + 1] = float(y * y) / 7.0f;          // up to light far brighter than white
            row[4 * x + 2] = std::ldexp(1.0f, -(x + y));   // down to tiny values
            row[4 * x + 3] = alpha ? float((x + 2 * y) % 5) / 4.0f : 1.0f;
        }
    }
    return picture;
}

// WebP: a lossless file of what the format keeps, read back byte for byte by the codec
// and pixel for pixel by Qt's own WebP reader; the colours under transparent pixels too.
struct WebpCase {
    const char* name;
    QImage (*picture)();
    QImage::Format held; // what it reads back as
};

void PrintTo(const WebpCase& c, std::ostream* out) { *out << c.name; }

QImage TransparentPicture()
{
    QImage picture = Detailed(23, 17).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            picture.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 37 + y * 11) % 4 == 0 ? 0 : (x * 9) % 256));
        }
    return picture;
}

class WebpRoundTrip : public ::testing::TestWithParam<WebpCase> {};

TEST_P(WebpRoundTrip, GivesBackEveryByte)
{
    const QImage picture = GetParam().picture();
    const QByteArray file = Encoded(picture, "WEBP");
    const PictureResult opened = DecodePictureBytes(file);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), GetParam().held);
    EXPECT_EQ(opened.value, picture.convertToFormat(GetParam().held));

    QImage byQt;
    ASSERT_TRUE(byQt.loadFromData(file, "webp"));
    EXPECT_EQ(byQt.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
}

INSTANTIATE_TEST_SUITE_P(
    HeldFormats, WebpRoundTrip,
    ::testing::Values(WebpCase{"opaque", [] { return Detailed(31, 19); }, QImage::Format_RGB32},
                      WebpCase{"transparent", TransparentPicture, QImage::Format_ARGB32},
                      WebpCase{"alpha_all_opaque", [] { return Detailed(9, 5).convertToFormat(QImage::Format_ARGB32); },
                               QImage::Format_RGB32}),
    [](const auto& info) { return std::string(info.param.name); });

// A 16-bit or float texture goes to WebP at 8 bits as the 8-bit formats take it.
TEST(WebpSave, WideSamplesAtEightBits)
{
    for (const QImage& picture : {Smooth(20, 12).convertToFormat(QImage::Format_RGBA64), FloatPicture(12, 5, true)}) {
        const PictureResult opened = DecodePictureBytes(Encoded(picture, "WEBP"));
        ASSERT_TRUE(opened) << opened.error.toStdString();
        EXPECT_EQ(opened.value.convertToFormat(QImage::Format_ARGB32),
                  EightBitCopy(picture, Keeps::AlphaOnly).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(WebpSave, RefusesASideBeyondItsFields)
{
    EXPECT_TRUE(SaveSizeRefusal(Format("WEBP"), 16384, 2).startsWith(QStringLiteral("A WEBP file holds at most 16383 pixels a side")));
    EXPECT_TRUE(SaveSizeRefusal(Format("WEBP"), 16383, 16383).isEmpty());
}

TEST(WebpOpen, RefusesAnAnimation)
{
    // The extended header with its animation flag set.
    QByteArray webp = QByteArray("RIFF") + QByteArray(4, '\0') + "WEBPVP8X" + QByteArray::fromHex("0a000000") +
                      QByteArray::fromHex("02000000") + QByteArray::fromHex("070000070000");
    const quint32 size = quint32(webp.size() - 8);
    std::memcpy(webp.data() + 4, &size, 4);
    const PictureResult opened = DecodePictureBytes(webp);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error.contains(QStringLiteral("animation"))) << opened.error.toStdString();
}

// JPEG XL, lossless: every sample of the 8- and 16-bit held formats comes back, alpha
// and the colours under transparent pixels included; floats at 16 bits.
struct JxlCase {
    const char* name;
    QImage (*picture)();
    QImage::Format held;
};

void PrintTo(const JxlCase& c, std::ostream* out) { *out << c.name; }

class JxlRoundTrip : public ::testing::TestWithParam<JxlCase> {};

TEST_P(JxlRoundTrip, GivesBackEverySample)
{
    const JxlCase& c = GetParam();
    const QImage picture = c.picture();
    const PictureResult opened = DecodePictureBytes(Encoded(picture, "JXL"));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), c.held);
    // An 8-bit picture's unused byte is compared as Qt reads it, full.
    const QImage::Format compared = c.held == QImage::Format_RGB32 ? QImage::Format_ARGB32 : c.held;
    const QImage expected = EightBitCopy(picture, Keeps::DepthAndAlpha).convertToFormat(compared);
    const QImage got = opened.value.convertToFormat(compared);
    for (int y = 0; y < expected.height(); ++y)
        ASSERT_EQ(std::memcmp(got.constScanLine(y), expected.constScanLine(y),
                              std::size_t(expected.width()) * std::size_t(expected.depth() / 8)), 0)
            << c.name << " row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    HeldFormats, JxlRoundTrip,
    ::testing::Values(JxlCase{"eight_bit", [] { return Detailed(29, 17); }, QImage::Format_RGB32},
                      JxlCase{"eight_bit_alpha", TransparentPicture, QImage::Format_ARGB32},
                      JxlCase{"sixteen_bit", [] { return Smooth(21, 13).convertToFormat(QImage::Format_RGBX64); },
                              QImage::Format_RGBX64},
                      JxlCase{"sixteen_bit_alpha",
                              [] {
                                  QImage p = TransparentPicture().convertToFormat(QImage::Format_RGBA64);
                                  auto* first = reinterpret_cast<quint16*>(p.scanLine(0));
                                  first[0] = 12345; // a sample no 8-bit one gives
                                  first[3] = 321;
                                  return p;
                              },
                              QImage::Format_RGBA64},
                      // GraphicsMagick reads grey as colour.
                      JxlCase{"grey_sixteen_bit", [] { return Smooth(21, 13).convertToFormat(QImage::Format_Grayscale16); },
                              QImage::Format_RGBX64},
                      JxlCase{"float_alpha", [] { return FloatPicture(11, 7, true); }, QImage::Format_RGBA64}),
    [](const auto& info) { return std::string(info.param.name); });

// AVIF, lossless: the 8-bit held formats come back byte for byte, the colours under
// transparent pixels included; wider samples at 8 bits.
class AvifRoundTrip : public ::testing::TestWithParam<WebpCase> {};

TEST_P(AvifRoundTrip, GivesBackEveryByte)
{
    const QImage picture = GetParam().picture();
    const PictureResult opened = DecodePictureBytes(Encoded(picture, "AVIF"));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), GetParam().held);
    EXPECT_EQ(opened.value.convertToFormat(QImage::Format_ARGB32),
              EightBitCopy(picture, Keeps::AlphaOnly).convertToFormat(QImage::Format_ARGB32));
}

INSTANTIATE_TEST_SUITE_P(
    HeldFormats, AvifRoundTrip,
    ::testing::Values(WebpCase{"opaque", [] { return Detailed(31, 19); }, QImage::Format_RGB32},
                      WebpCase{"transparent", TransparentPicture, QImage::Format_ARGB32},
                      WebpCase{"sixteen_bit", [] { return Smooth(20, 12).convertToFormat(QImage::Format_RGBX64); },
                               QImage::Format_RGB32}),
    [](const auto& info) { return std::string(info.param.name); });

// OpenEXR: float pictures come back bit for bit (opaque) or within a rounding of the
// division by alpha; integer ones as v / max exactly.
struct ExrCase {
    const char* name;
    QImage (*picture)();
    QImage::Format held;
    double tolerance; // relative, for colours
};

void PrintTo(const ExrCase& c, std::ostream* out) { *out << c.name; }

// What an integer sample of `picture` is as a float: v / max; alpha as it is.
std::vector<float> AsFloats(const QImage& picture)
{
    const QImage wide = picture.convertToFormat(QImage::Format_RGBA64);
    const bool alpha = picture.hasAlphaChannel();
    std::vector<float> samples;
    const bool eightBit = picture.depth() == 32;
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x) {
            const QRgba64 p = wide.pixelColor(x, y).rgba64();
            const double max = eightBit ? 255 : 65535;
            const auto at = [&](quint16 v) { return float(double(eightBit ? v / 257 : v) / max); };
            samples.insert(samples.end(), {at(p.red()), at(p.green()), at(p.blue()), alpha ? at(p.alpha()) : 1.0f});
        }
    return samples;
}

class ExrRoundTrip : public ::testing::TestWithParam<ExrCase> {};

TEST_P(ExrRoundTrip, KeepsTheFloats)
{
    const ExrCase& c = GetParam();
    const QImage picture = c.picture();
    const PictureResult opened = DecodePictureBytes(Encoded(picture, "EXR"));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), c.held);
    const std::vector<float> expected = picture.depth() == 128 ? Floats(picture) : AsFloats(picture);
    const std::vector<float> got = Floats(opened.value);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool alphaLane = i % 4 == 3;
        if (alphaLane && c.held == QImage::Format_RGBX32FPx4)
            continue; // the unused sample
        const float a = expected[i - i % 4 + 3];
        if (!alphaLane && a == 0)
            continue; // an invisible pixel's colour is not kept by premultiplied samples
        if (c.tolerance == 0 || alphaLane)
            ASSERT_EQ(got[i], expected[i]) << c.name << " sample " << i;
        else
            ASSERT_NEAR(got[i], expected[i], c.tolerance * std::max(1.0f, std::abs(expected[i]))) << c.name << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    HeldFormats, ExrRoundTrip,
    ::testing::Values(ExrCase{"float", [] { return FloatPicture(13, 9, false); }, QImage::Format_RGBX32FPx4, 0},
                      ExrCase{"float_alpha", [] { return FloatPicture(13, 9, true); }, QImage::Format_RGBA32FPx4, 1e-6},
                      ExrCase{"eight_bit", [] { return Detailed(11, 7); }, QImage::Format_RGBX32FPx4, 0},
                      ExrCase{"sixteen_bit", [] { return Smooth(11, 7).convertToFormat(QImage::Format_RGBX64); },
                              QImage::Format_RGBX32FPx4, 0},
                      ExrCase{"grey_sixteen_bit", [] { return Smooth(11, 7).convertToFormat(QImage::Format_Grayscale16); },
                              QImage::Format_RGBX32FPx4, 0},
                      ExrCase{"eight_bit_alpha", [] { return TransparentPicture(); }, QImage::Format_RGBA32FPx4, 1e-6}),
    [](const auto& info) { return std::string(info.param.name); });

// The library's own RGBA interface reads what the writer wrote: premultiplied colours,
// as OpenEXR keeps them, at half precision.
TEST(ExrSave, IsReadByTheLibrarysRgbaInterface)
{
    const QImage picture = FloatPicture(7, 5, true);
    const QByteArray file = Encoded(picture, "EXR");
    const QString path = QDir::temp().filePath(QStringLiteral("tessellary_exr_rgba.exr"));
    WriteFile(path, file);
    Imf::RgbaInputFile input(path.toLocal8Bit().constData());
    const Imath::Box2i window = input.dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, 7);
    ASSERT_EQ(window.max.y - window.min.y + 1, 5);
    std::vector<Imf::Rgba> pixels(35);
    input.setFrameBuffer(pixels.data(), 1, 7);
    input.readPixels(window.min.y, window.max.y);
    QFile::remove(path);
    const std::vector<float> samples = Floats(picture);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const float a = samples[4 * i + 3];
        const float colours[] = {float(pixels[i].r), float(pixels[i].g), float(pixels[i].b)};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colours[c], samples[4 * i + std::size_t(c)] * a, 2e-3 * std::max(1.0f, std::abs(samples[4 * i + std::size_t(c)])))
                << i;
        EXPECT_EQ(float(pixels[i].a), a); // quarters: exact in half
    }
}

// The sample type of the channels in an OpenEXR file.
Imf::PixelType ChannelType(const QByteArray& file)
{
    const QString path = QDir::temp().filePath(QStringLiteral("tessellary_exr_type.exr"));
    WriteFile(path, file);
    const Imf::InputFile input(path.toLocal8Bit().constData());
    const Imf::PixelType type = input.header().channels().begin().channel().type;
    QFile::remove(path);
    return type;
}

// A half file stays half through the texture run and its save; anything else is
// written as float.
TEST(ExrSave, KeepsTheSampleTypeTheFileWasReadIn)
{
    const PictureResult half = DecodePictureBytes(ExrFile(Detailed(24, 16)));
    ASSERT_TRUE(half) << half.error.toStdString();
    EXPECT_EQ(half.value.text(QLatin1StringView(kExrSampleText)), QStringLiteral("half"));
    EXPECT_EQ(ChannelType(Encoded(half.value, "EXR")), Imf::HALF);

    TextureSettings settings;
    const CapturePlan plan = PlanTexture(24, 16, {2, 2, 20, 12}, settings);
    const Result<TexturePictures> made = MakeTexturePictures(half.value, plan, settings);
    ASSERT_TRUE(made) << made.error.toStdString();
    EXPECT_EQ(made.value.texture.format(), QImage::Format_RGBX32FPx4);
    EXPECT_EQ(ChannelType(Encoded(made.value.texture, "EXR")), Imf::HALF);

    const PictureResult single = DecodePictureBytes(Encoded(FloatPicture(5, 4, false), "EXR"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single.value.text(QLatin1StringView(kExrSampleText)), QStringLiteral("float"));
    EXPECT_EQ(ChannelType(Encoded(single.value, "EXR")), Imf::FLOAT);
    EXPECT_EQ(ChannelType(Encoded(Detailed(5, 4), "EXR")), Imf::FLOAT);
}

// An OpenEXR file of the named float channels, each sample from value(x, y, channel).
QByteArray ExrWithChannels(int width, int height, const std::vector<const char*>& names, float (*value)(int, int, int))
{
    std::vector<std::vector<float>> planes(names.size(), std::vector<float>(std::size_t(width) * std::size_t(height)));
    Imf::Header header(width, height);
    Imf::FrameBuffer frame;
    for (std::size_t c = 0; c < names.size(); ++c) {
        header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                planes[c][std::size_t(y) * std::size_t(width) + std::size_t(x)] = value(x, y, int(c));
        frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes[c].data()), sizeof(float),
                                          sizeof(float) * std::size_t(width)));
    }
    ExrBytes stream;
    {
        Imf::OutputFile file(stream, header);
        file.setFrameBuffer(frame);
        file.writePixels(height);
    }
    return stream.bytes;
}

float Ramp(int x, int y, int channel) { return float(x + 10 * y) / 64.0f + float(channel); }

struct ChannelCase {
    const char* name;
    std::vector<const char*> channels;
    float (*value)(int, int, int);
    std::vector<float> firstPixels; // R, G, B, A of pixels (0, 0) and (1, 0)
    const char* refusal;            // a part of the reason, for a file that is refused
};

void PrintTo(const ChannelCase& c, std::ostream* out) { *out << c.name; }

class ExrChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ExrChannels, BecomeColourAndAlpha)
{
    const ChannelCase& c = GetParam();
    const PictureResult opened = DecodePictureBytes(ExrWithChannels(4, 3, c.channels, c.value));
    if (c.refusal) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(opened.error.contains(QLatin1String(c.refusal))) << opened.error.toStdString();
        return;
    }
    ASSERT_TRUE(opened) << opened.error.toStdString();
    const std::vector<float> samples = Floats(opened.value);
    for (std::size_t i = 0; i < c.firstPixels.size(); ++i)
        if (i % 4 != 3 || opened.value.hasAlphaChannel()) {
            EXPECT_EQ(samples[i], c.firstPixels[i]) << c.name << " sample " << i;
        }
}

float Lit(int x, int, int) { return x == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity(); }
float HalfAlpha(int x, int, int channel) { return channel == 3 ? 0.5f : float(x + 1) / 8.0f; }

INSTANTIATE_TEST_SUITE_P(
    Files, ExrChannels,
    ::testing::Values(
        ChannelCase{"luminance", {"Y"}, Ramp, {0, 0, 0, 1, 1 / 64.0f, 1 / 64.0f, 1 / 64.0f, 1}, nullptr},
        ChannelCase{"one_height_channel", {"Z"}, Ramp, {0, 0, 0, 1, 1 / 64.0f, 1 / 64.0f, 1 / 64.0f, 1}, nullptr},
        ChannelCase{"red_only", {"R"}, Ramp, {0, 0, 0, 1, 1 / 64.0f, 0, 0, 1}, nullptr},
        // Premultiplied in the file: divided by alpha here.
        ChannelCase{"premultiplied_alpha", {"R", "G", "B", "A"}, HalfAlpha,
                    {0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, nullptr},
        ChannelCase{"not_a_number_and_infinity", {"R", "G", "B"}, Lit,
                    {0, 0, 0, 1, std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max(), 1},
                    nullptr},
        ChannelCase{"two_unnamed_channels", {"U", "V"}, Ramp, {}, "no colour channels"}),
    [](const auto& info) { return std::string(info.param.name); });

// A float texture in the formats that keep 16 bits, and in those of 8.
TEST(FloatSave, SixteenAndEightBitFormatsTakeItClamped)
{
    const QImage picture = FloatPicture(9, 6, true);
    const std::vector<float> samples = Floats(picture);
    const PictureResult png = DecodePictureBytes(Encoded(picture, "PNG"));
    ASSERT_TRUE(png) << png.error.toStdString();
    ASSERT_EQ(png.value.format(), QImage::Format_RGBA64);
    for (int y = 0; y < 6; ++y) {
        const auto* row = reinterpret_cast<const quint16*>(png.value.constScanLine(y));
        for (int i = 0; i < 4 * 9; ++i) {
            const float v = samples[std::size_t(y * 36 + i)];
            if (samples[std::size_t(y * 36 + i - i % 4 + 3)] == 0 && i % 4 != 3)
                continue;
            EXPECT_EQ(row[i], quint16(std::lrint(std::clamp(double(v), 0.0, 1.0) * 65535))) << y << " " << i;
        }
    }
    const PictureResult bmp = DecodePictureBytes(Encoded(FloatPicture(9, 6, false), "BMP"));
    ASSERT_TRUE(bmp) << bmp.error.toStdString();
    const std::vector<float> opaque = Floats(FloatPicture(9, 6, false));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const QRgb p = bmp.value.pixel(x, y);
            const auto eight = [&](int lane) { return int(std::lrint(std::clamp(double(opaque[std::size_t(y * 36 + 4 * x + lane)]), 0.0, 1.0) * 255)); };
            EXPECT_EQ(qRed(p), eight(0));
            EXPECT_EQ(qGreen(p), eight(1));
            EXPECT_EQ(qBlue(p), eight(2));
        }
}

} // namespace
} // namespace tess::test

// What each save format keeps of a 16-bit or transparent texture, over every held
// format: PNG and TIF keep the samples and alpha exactly, read back by Qt's PNG reader
// (libpng) and by libtiff; TGA keeps alpha at 8 bits, read back by Pillow; JPG, BMP,
// GIF and EMF hold the picture brought to 8 bits over white, by the rule written out
// here with floating point: the same bytes as saving that 8-bit picture.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QProcess>

#include <tiffio.h>

#include <cmath>
#include <string>
#include <vector>

namespace tess::test {
namespace {

constexpr int kWidth = 61, kHeight = 37;

const SaveFormat& Format(const char* code) { return *FindSaveFormat(QString::fromLatin1(code)); }

// One pixel's samples, 16-bit ones as they are: red, green, blue, alpha (grey in all three).
struct Samples {
    unsigned r, g, b, a;
    int bits;
};

Samples At(const QImage& picture, int x, int y)
{
    const uchar* row = picture.constScanLine(y);
    const auto* wide = reinterpret_cast<const quint16*>(row);
    switch (picture.format()) {
    case QImage::Format_Grayscale16: return {wide[x], wide[x], wide[x], 65535, 16};
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: return {wide[4 * x], wide[4 * x + 1], wide[4 * x + 2], wide[4 * x + 3], 16};
    default: {
        const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
        return {unsigned(qRed(p)), unsigned(qGreen(p)), unsigned(qBlue(p)), unsigned(qAlpha(p)), 8};
    }
    }
}

// round(v / 257) and round((c a + 255 (255 - a)) / 255), in floating point.
unsigned To8(unsigned v, int bits) { return bits == 8 ? v : unsigned(std::nearbyint(v / 257.0)); }
unsigned Over(unsigned c, unsigned a) { return unsigned(std::nearbyint((c * a + 255.0 * (255 - a)) / 255.0)); }

// The picture at 8 bits, alpha kept (ARGB32) or composited over white (RGB32).
QImage EightBits(const QImage& picture, bool keepAlpha)
{
    QImage out(picture.size(), keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Samples s = At(picture, x, y);
            const unsigned r = To8(s.r, s.bits), g = To8(s.g, s.bits), b = To8(s.b, s.bits), a = To8(s.a, s.bits);
            out.setPixel(x, y, keepAlpha ? qRgba(int(r), int(g), int(b), int(a))
                                         : qRgb(int(Over(r, a)), int(Over(g, a)), int(Over(b, a))));
        }
    return out;
}

QByteArray Encoded(const QImage& picture, const char* code, int threads = 1)
{
    const Result<QByteArray> encoded = EncodePicture(picture, Format(code), {0, threads});
    EXPECT_TRUE(encoded) << encoded.error.toStdString();
    return encoded.value;
}

// Every sample of `actual` equals `expected`'s, in value and in depth.
void ExpectSameSamples(const QImage& expected, const QImage& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const Samples e = At(expected, x, y), a = At(actual, x, y);
            if (e.r != a.r || e.g != a.g || e.b != a.b || e.a != a.a || e.bits != a.bits)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels differ";
}

struct HeldCase {
    const char* name;
    QImage::Format format;
    bool alpha;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

const HeldCase kHeld[] = {
    {"argb32", QImage::Format_ARGB32, true},
    {"rgbx64", QImage::Format_RGBX64, false},
    {"rgba64", QImage::Format_RGBA64, true},
    {"grey16", QImage::Format_Grayscale16, false},
};

class Kept : public InTempFolder<::testing::TestWithParam<HeldCase>> {
protected:
    QImage Picture() const { return Held(GetParam().format, kWidth, kHeight); }
};

// Qt's reader gives a 16-bit PNG as RGBX64, RGBA64 or Grayscale16 and an 8-bit RGBA
// one as ARGB32: the held format the picture was in.
TEST_P(Kept, PngHoldsEverySampleAndAlpha)
{
    const QImage picture = Picture();
    const QImage read = QImage::fromData(Encoded(picture, "PNG"), "PNG");
    EXPECT_EQ(read.format(), picture.format());
    ExpectSameSamples(picture, read.convertToFormat(picture.format()));
}

// libtiff reads the file: 8 or 16 bits a sample, RGB or grey, one unassociated alpha
// sample exactly when the picture has alpha, and every sample as held.
TEST_P(Kept, TifHoldsEverySampleAndAlpha)
{
    const QImage picture = Picture();
    const QString path = Path(QStringLiteral("kept.tif"));
    WriteFile(path, Encoded(picture, "TIF"));
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint16_t bits = 0, samples = 0, photometric = 0, extras = 0, planar = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &extraKinds);
    const Samples first = At(picture, 0, 0);
    const bool grey = picture.format() == QImage::Format_Grayscale16;
    EXPECT_EQ(bits, first.bits);
    EXPECT_EQ(photometric, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(samples, (grey ? 1 : 3) + (GetParam().alpha ? 1 : 0));
    ASSERT_EQ(extras, GetParam().alpha ? 1 : 0);
    if (extras) {
        EXPECT_EQ(extraKinds[0], EXTRASAMPLE_UNASSALPHA);
    }

    QImage read(picture.size(), picture.format());
    read.fill(Qt::white); // an opaque X sample
    std::vector<std::uint8_t> line(std::size_t(TIFFScanlineSize(tiff)));
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, line.data(), std::uint32_t(y), 0), 1);
        for (int x = 0; x < picture.width(); ++x) {
            const Samples e = At(picture, x, y);
            const unsigned want[4] = {e.r, e.g, e.b, e.a};
            for (int s = 0; s < samples; ++s) {
                const std::size_t i = std::size_t(x) * samples + std::size_t(s);
                const unsigned got = bits == 16 ? reinterpret_cast<const std::uint16_t*>(line.data())[i] : line[i];
                if (got != want[s]) // grey has one sample and no alpha
                    ++wrong;
            }
        }
    }
    TIFFClose(tiff);
    EXPECT_EQ(wrong, 0) << "samples differ";
}

// Pillow reads the TGA: 32-bit with alpha, 24-bit without, every sample at 8 bits.
TEST_P(Kept, TgaHoldsAlphaAtEightBits)
{
    const QImage picture = Picture();
    const QByteArray tga = Encoded(picture, "TGA");
    const bool alpha = GetParam().alpha;
    EXPECT_EQ(tga.at(2), 10); // run-length true colour
    EXPECT_EQ(tga.at(16), alpha ? 32 : 24);
    EXPECT_EQ(tga.at(17) & 0x0F, alpha ? 8 : 0); // alpha bits in the descriptor
    const QString path = Path(QStringLiteral("kept.tga"));
    WriteFile(path, tga);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "sys.stdout.buffer.write(im.mode.encode() + b':' + im.convert('RGBA').tobytes())"),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QByteArray out = python.readAllStandardOutput();
    const qsizetype colon = out.indexOf(':');
    EXPECT_EQ(out.left(colon), alpha ? "RGBA" : "RGB");
    const QImage expected = EightBits(picture, true);
    const QImage read = QImage(reinterpret_cast<const uchar*>(out.constData() + colon + 1), kWidth, kHeight,
                               QImage::Format_RGBA8888)
                            .convertToFormat(QImage::Format_ARGB32);
    ExpectSameSamples(expected, read);
}

// The formats that keep neither write exactly the file of the picture flattened by the
// rule; BMP's pixels, read back by Qt, are that picture.
TEST_P(Kept, FlatFormatsHoldThePictureOverWhite)
{
    const QImage picture = Picture();
    const QImage flat = EightBits(picture, false);
    for (const char* code : {"JPG", "BMP", "GIF", "EMF"})
        EXPECT_TRUE(Encoded(picture, code) == Encoded(flat, code)) << code;
    ExpectSameSamples(flat, QImage::fromData(Encoded(picture, "BMP"), "BMP").convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(HeldFormats, Kept, ::testing::ValuesIn(kHeld),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test

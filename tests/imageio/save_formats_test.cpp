// Every format a texture is saved in: its file is read by `gm identify` (or, for EMF,
// which gm cannot read, by libemf2svg), decoded back by Qt or GraphicsMagick, shows the
// settings the format fixes, reopens through the codec itself, and is byte for byte the
// file the program has always written. Saving replaces an existing file only when the
// new one is complete, and a failed save leaves the folder as it was.
#include "imageio/byte_fields.h"
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

#include <emf2svg.h>
#include <uemf.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tess::test {
namespace {

QImage DetailedPicture() { return Detailed(61, 37); }
QImage SmoothPicture() { return Smooth(64, 48); }
QImage FewColours() { return FortyColours(45, 29); }

// 256 distinct colours, the most a GIF holds.
QImage AllGifColours()
{
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int i = (x / 2) + (y / 2) * 16;
            image.setPixel(x, y, qRgb(i, 255 - i, (i * 7) & 255));
        }
    return image;
}

QImage DecodeWithQtReader(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

bool HasMarker(const QByteArray& jpeg, char marker) { return jpeg.contains(QByteArray("\xFF") + marker); }
bool Baseline(const QByteArray& jpeg) { return HasMarker(jpeg, '\xC0') && !HasMarker(jpeg, '\xC2'); }

// 24 bits a pixel, uncompressed.
bool PlainBmp(const QByteArray& bmp) { return bmp.at(28) == 24 && bmp.at(30) == 0; }

// Type 10: run-length compressed true colour.
bool RunLengthTga(const QByteArray& tga) { return tga.at(2) == 10 && tga.at(16) == 24; }

// The interlace flag of the first image descriptor.
bool GifInterlaced(const QByteArray& gif)
{
    const auto byte = [&gif](qsizetype at) { return at < gif.size() ? U8(gif, at) : 0x3B; };
    qsizetype at = 13 + (byte(10) & 0x80 ? 3 << ((byte(10) & 7) + 1) : 0);
    while (byte(at) == 0x21) { // extensions before the image
        at += 2;
        while (byte(at) != 0)
            at += byte(at) + 1;
        ++at;
    }
    return byte(at) == 0x2C && (byte(at + 9) & 0x40);
}
bool GifNotInterlaced(const QByteArray& gif) { return gif.startsWith("GIF8") && !GifInterlaced(gif); }

// A header, one EMR_STRETCHDIBITS of a 24-bit DIB and EMR_EOF, with the totals right,
// a 96-dpi frame, and libemf2svg able to read it.
bool OneBitmapEmf(const QByteArray& emf)
{
    const std::uint32_t headerSize = U32(emf, 4);
    const std::uint32_t blitSize = U32(emf, headerSize + 4);
    const qsizetype end = headerSize + blitSize;
    const std::uint32_t endSize = U32(emf, end + 4);
    U_EMRHEADER header;
    std::memcpy(&header, emf.constData(), sizeof header);
    U_EMRSTRETCHDIBITS blit;
    std::memcpy(&blit, emf.constData() + headerSize, sizeof blit);
    const bool layout = U32(emf, 0) == U_EMR_HEADER && U32(emf, headerSize) == U_EMR_STRETCHDIBITS &&
                        U32(emf, end) == U_EMR_EOF && end + endSize == emf.size() &&
                        U32(emf, emf.size() - 4) == endSize && header.nBytes == emf.size() &&
                        header.nRecords == 3 && blit.cDest.x == blit.cSrc.x && blit.cDest.y == blit.cSrc.y &&
                        U32(emf, headerSize + blit.offBmiSrc + 14) == 24 && // biBitCount, biCompression 0
                        header.rclFrame.right == std::lrint(blit.cSrc.x * 2540.0 / 96) - 1 &&
                        header.rclFrame.bottom == std::lrint(blit.cSrc.y * 2540.0 / 96) - 1;
    QByteArray input = emf;
    char* svg = nullptr;
    std::size_t svgLength = 0;
    char noNamespace[] = "";
    generatorOptions options{};
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    const bool read = emf2svg(input.data(), std::size_t(input.size()), &svg, &svgLength, &options) && svg &&
                      QByteArray(svg, qsizetype(svgLength)).contains("<image");
    std::free(svg);
    return layout && read;
}

QImage DecodeTga(const QByteArray& bytes) { return DecodeWithGm(bytes, "TGA"); }
QImage DecodeGif(const QByteArray& bytes) { return DecodeWithGm(bytes, "GIF"); }

QImage DecodeWithCodec(const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("again.emf"));
    WriteFile(path, bytes);
    const PictureResult opened = LoadPicture(path);
    EXPECT_TRUE(opened) << opened.error.toStdString();
    return opened.value;
}

const SaveFormat& Format(const char* code)
{
    const SaveFormat* format = FindSaveFormat(QString::fromLatin1(code));
    if (!format)
        throw std::invalid_argument(std::string("no save format ") + code);
    return *format;
}

// A test folder's file named for the format.
QString Saved(const QString& folder, const char* code)
{
    return folder + QStringLiteral("/saved") + QLatin1StringView(Format(code).extension);
}

struct SaveCase {
    const char* name;
    const char* code;
    QImage (*picture)();
    const char* gmFormat;                 // what `gm identify` calls it; null: gm cannot read it
    QImage (*decode)(const QByteArray&); // a decoder of its own
    int tolerance;                        // the largest channel difference allowed
    bool (*layout)(const QByteArray&);    // the settings the format fixes, seen in the file
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase kSaveCases[] = {
    {"jpg", "JPG", SmoothPicture, "JPEG", DecodeWithQtReader, 10, Baseline},
    {"bmp", "BMP", DetailedPicture, "BMP", DecodeWithQtReader, 0, PlainBmp},
    {"png", "PNG", DetailedPicture, "PNG", DecodeWithQtReader, 0,
     [](const QByteArray& b) { return b.startsWith("\x89PNG"); }},
    {"tif", "TIF", DetailedPicture, "TIFF", DecodeWithQtReader, 0,
     [](const QByteArray& b) { return b.startsWith("II*") || b.startsWith("MM"); }},
    {"tga", "TGA", DetailedPicture, "TGA", DecodeTga, 0, RunLengthTga},
    {"gif", "GIF", FewColours, "GIF", DecodeGif, 0, GifNotInterlaced},
    {"gif_256_colours", "GIF", AllGifColours, "GIF", DecodeGif, 0, GifNotInterlaced},
    {"emf", "EMF", DetailedPicture, nullptr, DecodeWithCodec, 0, OneBitmapEmf},
};

class Save : public InTempFolder<::testing::TestWithParam<SaveCase>> {
protected:
    const SaveFormat& Row() const { return Format(GetParam().code); }
    QString Target() const { return Saved(Folder(), GetParam().code); }
};

TEST_P(Save, WritesAFileOthersRead)
{
    const SaveCase& c = GetParam();
    const QImage picture = c.picture();
    const QString error = SavePicture(picture, Target(), Row()).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QFileInfo(Target()).fileName()}); // no temporary left

    const QByteArray bytes = ReadFile(Target());
    if (c.gmFormat) {
        EXPECT_EQ(GmIdentify(Target()),
                  QStringLiteral("%1 %2 %3").arg(QLatin1String(c.gmFormat)).arg(picture.width()).arg(picture.height()));
    }
    EXPECT_TRUE(c.layout(bytes));
    EXPECT_LE(MaxDifference(picture, c.decode(bytes)), c.tolerance);

    const PictureResult reopened = LoadPicture(Target());
    ASSERT_TRUE(reopened) << reopened.error.toStdString();
    EXPECT_LE(MaxDifference(picture, reopened.value), c.tolerance);
}

TEST_P(Save, ReplacesAnExistingFile)
{
    const SaveCase& c = GetParam();
    WriteFile(Target(), "the file that was there before");
    const QString error = SavePicture(c.picture(), Target(), Row()).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
    EXPECT_LE(MaxDifference(c.picture(), c.decode(ReadFile(Target()))), c.tolerance);
}

TEST_P(Save, FailsWithoutAPicture)
{
    EXPECT_FALSE(SavePicture(QImage(), Target(), Row()).error.isEmpty());
    EXPECT_TRUE(FolderEntries(Folder()).isEmpty());
}

TEST_P(Save, IntoAMissingFolderFailsAndCreatesNothing)
{
    EXPECT_FALSE(SavePicture(GetParam().picture(), Path(QStringLiteral("missing/saved.x")), Row()).error.isEmpty());
    EXPECT_TRUE(FolderEntries(Folder()).isEmpty());
}

TEST_P(Save, OverAFolderFailsAndLeavesItAlone)
{
    ASSERT_TRUE(QDir(Folder()).mkpath(Target()));
    WriteFile(Target() + QStringLiteral("/inside.txt"), "kept");
    EXPECT_FALSE(SavePicture(GetParam().picture(), Target(), Row()).error.isEmpty());
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QFileInfo(Target()).fileName()});
    EXPECT_EQ(ReadFile(Target() + QStringLiteral("/inside.txt")), "kept");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Save, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A format whose size fields cannot hold the picture refuses it before encoding, names
// its limit and the formats that hold it, and leaves the file that was there, and
// nothing else.
struct TooLargeCase {
    const char* code;
    int width, height;
    const char* says;
};
const TooLargeCase kTooLargeCases[] = {
    {"TGA", 70000, 1, "A TGA file holds at most 65535 pixels a side; the texture is 70000 x 1. Save it as BMP, PNG, TIF, EMF, EXR or JXL."},
    {"GIF", 1, 70000, "A GIF file holds at most 65535 pixels a side; the texture is 1 x 70000. Save it as BMP, PNG, TIF, EMF, EXR or JXL."},
    {"JPG", 70000, 8, "A JPG file holds at most 65500 pixels a side; the texture is 70000 x 8. Save it as BMP, PNG, TIF, EMF, EXR or JXL."},
};
class TooLarge : public InTempFolder<::testing::TestWithParam<TooLargeCase>> {};

TEST_P(TooLarge, KeepsTheExistingFile)
{
    const QString target = Saved(Folder(), GetParam().code);
    WriteFile(target, "the file that was there before");
    const QString error = SavePicture(Smooth(GetParam().width, GetParam().height), target, Format(GetParam().code)).error;
    EXPECT_EQ(error.toStdString(), GetParam().says);
    EXPECT_EQ(ReadFile(target), "the file that was there before");
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(SizeFields, TooLarge, ::testing::ValuesIn(kTooLargeCases),
                         [](const auto& info) { return std::string(info.param.code); });

// The limits of pictures too big to make in a test, from the sizes alone: 32-bit file
// sizes and offsets (BMP, TIF), a signed 32-bit record (EMF), and the sizes just inside;
// at the bytes a pixel takes as the format writes the picture's held format: a TIF
// keeps 16-bit samples and alpha (8, 6 or 2 bytes a pixel), BMP and EMF flatten every
// picture to 24 bits; a PNG row goes in one chunk of 31-bit length.
struct SizeCase {
    const char* code;
    int width, height;
    bool holds;
    QImage::Format held = QImage::Format_RGB32;
};
const SizeCase kSizeCases[] = {
    {"BMP", 37837, 37837, true},   // rows of 113512 bytes: 4294953598 with the header
    {"BMP", 37838, 37838, false},  // 4295218462
    {"TIF", 32767, 32767, true},   // 4 bytes a pixel: 4294705156
    {"TIF", 32768, 32768, false},  // 2^32
    {"EMF", 26754, 26754, true},   // rows of 80264 bytes: 2147383056
    {"EMF", 26756, 26756, false},  // rows of 80268 bytes: 2147650608
    {"PNG", 1, 20000000, true},
    {"PNG", 536870911, 1, true},   // the widest picture there is: rows of 1610612736 bytes
    {"JPG", 65500, 65500, true},
    {"JPG", 65501, 6, false},
    {"GIF", 65535, 65535, true},
    {"TIF", 65534, 8192, true, QImage::Format_RGBA64},        // 8 bytes a pixel: 4294836224
    {"TIF", 65535, 8192, false, QImage::Format_RGBA64},       // 4294901760, one past the limit
    {"TIF", 32768, 21844, true, QImage::Format_RGBX64},       // 6 bytes a pixel: 4294705152
    {"TIF", 32768, 21845, false, QImage::Format_RGBX64},      // 4294901760
    {"TIF", 65536, 32767, true, QImage::Format_Grayscale16},  // 2 bytes a pixel: 4294836224
    {"TIF", 65536, 32768, false, QImage::Format_Grayscale16}, // 2^32
    {"TIF", 32767, 32767, true, QImage::Format_ARGB32},
    {"TIF", 32768, 32768, false, QImage::Format_ARGB32},
    {"BMP", 37837, 37837, true, QImage::Format_RGBA64},       // flattened: 3 bytes a pixel
    {"BMP", 37838, 37838, false, QImage::Format_RGBA64},
    {"EMF", 26754, 26754, true, QImage::Format_RGBA64},
    {"PNG", 536870911, 1, false, QImage::Format_RGBA64},      // rows of 4294967288 bytes: past one chunk
    {"PNG", 267911167, 1, true, QImage::Format_RGBA64},       // 2143289336, within kPngRowBytes 2143289343
    {"PNG", 267911168, 1, false, QImage::Format_RGBA64},
    {"TGA", 65535, 65535, true, QImage::Format_RGBA64},
};
class SizeLimits : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeLimits, FollowTheFieldSizes)
{
    const SizeCase& c = GetParam();
    const QString refusal = SaveSizeRefusal(Format(c.code), c.width, c.height, c.held);
    EXPECT_EQ(refusal.isEmpty(), c.holds) << refusal.toStdString();
    if (!c.holds) {
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("A %1 file holds at most").arg(QLatin1StringView(c.code))));
        EXPECT_TRUE(refusal.contains(QStringLiteral("PNG"))) << refusal.toStdString();
    }
}

// A 16-bit texture too large for a TIF is told the bytes a pixel of it takes there, and
// the formats that hold it as they would write it.
TEST(SizeLimits, SayWhatAPixelTakesAtItsDepth)
{
    EXPECT_EQ(SaveSizeRefusal(Format("TIF"), 65535, 8192, QImage::Format_RGBA64).toStdString(),
              "A TIF file holds at most 4294901759 bytes of pixels, 8 a pixel; the texture is 65535 x 8192. "
              "Save it as BMP, PNG, TGA, GIF, EMF, EXR, JXL or AVIF.");
    EXPECT_EQ(SaveSizeRefusal(Format("PNG"), 267911168, 1, QImage::Format_RGBA64).toStdString(),
              "A PNG file holds at most 2143289343 bytes a row, 8 a pixel; the texture is 267911168 x 1. "
              "Save it as BMP, TIF, EMF, EXR or JXL.");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SizeLimits, ::testing::ValuesIn(kSizeCases), [](const auto& info) {
    const char* depth = info.param.held == QImage::Format_RGB32    ? ""
                        : info.param.held == QImage::Format_ARGB32 ? "_argb32"
                        : info.param.held == QImage::Format_RGBX64 ? "_rgbx64"
                        : info.param.held == QImage::Format_RGBA64 ? "_rgba64"
                                                                   : "_grey16";
    return std::string(info.param.code) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height) + depth;
});

TEST(SaveGif, OfAPhotoKeepsAtMost256ColoursCloseToTheOriginal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.gif"));
    const QImage photo = Smooth(120, 90);
    const QString error = SavePicture(photo, path, Format("GIF")).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QImage decoded = DecodeGif(ReadFile(path));
    QSet<QRgb> colours;
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            colours.insert(decoded.pixel(x, y));
    EXPECT_LE(colours.size(), 256);
    EXPECT_GT(colours.size(), 64); // a gradient keeps a rich palette
    EXPECT_LE(MaxDifference(photo, decoded), 48);
}

// The files the program writes are pinned byte for byte, so that a change of encoder,
// settings or library that alters what users get shows here. After a library upgrade
// that changes a file, check the new file by eye and with `gm identify` before taking
// its hash.
struct BytesCase {
    const char* name;
    const char* code;
    QImage (*picture)();
    qsizetype size;
    const char* sha256;
};

void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

const BytesCase kBytesCases[] = {
    {"jpg_detailed", "JPG", DetailedPicture, 2356,
     "8145d5370c3b4b0439cdd655850221363543f82f7d331b47165ff0db055f2efc"},
    {"jpg_smooth", "JPG", SmoothPicture, 917,
     "d20dcfe6731db3a740f5bb81591290c3920419f32641c598d389d6eb15aa3115"},
    {"jpg_few_colours", "JPG", FewColours, 1023,
     "a7b59e8747321c3231fbdb9eda30ff3892be1fb857157ae497b5d20b79f28a72"},
    {"bmp_detailed", "BMP", DetailedPicture, 6862,
     "99f86782ea261bc4fc96b7f4bc5ad16d0b39e48e5065aa1f8b05b30f5a279c20"},
    {"bmp_smooth", "BMP", SmoothPicture, 9270,
     "c993db9bd20bb70350db866a4ded22ebf487435dc72a4364f335e5e245344c28"},
    {"bmp_few_colours", "BMP", FewColours, 3998,
     "f27fb2d4e778c72ea341ae5d484b3ebce0ece444667681a0699f604f7052b041"},
    {"png_detailed", "PNG", DetailedPicture, 3822,
     "9704f10abf3d34a989beb5f0291a999ac168a9bce2485a85891c9af9bd1052ea"},
    {"png_smooth", "PNG", SmoothPicture, 274,
     "a610e1f872df46b40de01d94ae642957b79abb03dbd76ae41c1b20a5c1ab03bc"},
    {"png_few_colours", "PNG", FewColours, 240,
     "2b01f5484273aba1d75968f3723ee0a43c085f71bc0b642e5a04c8b8b9c806e1"},
    {"tga_detailed", "TGA", DetailedPicture, 6826,
     "7f8ccddc477ae8d8b2bc23e7dc2b04a9579f81dd48cfa0e3802f727fd73873ba"},
    {"tga_smooth", "TGA", SmoothPicture, 9282,
     "73b97afdc03103d58a115a639e5ad936c829fb7d6426f5250649e45154d1713e"},
    {"tga_few_colours", "TGA", FewColours, 1062,
     "5f4c875c4fa169f46f22eef2882f7c467f7d0f83520eb3fcbc91fe52ec8120e6"},
    {"tif_detailed", "TIF", DetailedPicture, 1578,
     "f9bb266e8177cf165dff153702f9ffe37eaab6b0c9ebd038b01dc33305bc239a"},
    {"tif_smooth", "TIF", SmoothPicture, 678,
     "42a24d4e5292c8122162cea766ef9d2b857759f5d327f4c194be2f1dca7a3077"},
    {"tif_few_colours", "TIF", FewColours, 354,
     "a8a0912904e5631f355b40bb022d37fa8b6653957cec4b1d2916a5d6e9dac6a1"},
    {"gif_detailed", "GIF", DetailedPicture, 3529,
     "adf16e04d2aeefb5fd89abb0d5e05cacb85cbcebf0258ed15d3dc2a37be1494c"},
    {"gif_smooth", "GIF", SmoothPicture, 3238,
     "73d018cf1d294e5275dc6f56452cc7553a47d6726a785518624921079d67d9af"},
    {"gif_few_colours", "GIF", FewColours, 669,
     "0a4149c087cf69a7ab58d015f30aff607e6b1b0e69ebec6f2afaee838467e602"},
    {"emf_detailed", "EMF", DetailedPicture, 7056,
     "7f094788c9af7aaa830b0f3d6b005cc275b8db52a2d00fae01883a113e4859b6"},
    {"emf_smooth", "EMF", SmoothPicture, 9464,
     "a7786cd09f94125f308e2fb307658dce49aab00aa146d80f26c0dee016946cbb"},
    {"emf_few_colours", "EMF", FewColours, 4192,
     "2e2e722d5c2864fe9c3ee3f5992e014e79de10cdc463502863f08ca367bf295a"},
};

class SameBytes : public InTempFolder<::testing::TestWithParam<BytesCase>> {};

TEST_P(SameBytes, AsTheProgramHasAlwaysWritten)
{
    const BytesCase& c = GetParam();
    const QString path = Saved(Folder(), c.code);
    const QString error = SavePicture(c.picture(), path, Format(c.code)).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QByteArray bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SameBytes, ::testing::ValuesIn(kBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test

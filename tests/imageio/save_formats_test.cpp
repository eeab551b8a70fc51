// Every encoder: its file is read by `gm identify` (or, for EMF, which gm cannot read,
// by libemf2svg), decoded back by Qt or GraphicsMagick, shows what its flags ask for,
// and reopens through the codec itself. Saving replaces an existing file only when the
// new one is complete, and a failed save leaves the folder as it was.
#include "imageio/byte_fields.h"
#include "imageio/web_pic.h"
#include "test_pictures.h"

#include <QDir>
#include <QSet>

#include <emf2svg.h>
#include <uemf.h>

#include <cstdlib>
#include <cstring>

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
bool Progressive(const QByteArray& jpeg) { return HasMarker(jpeg, '\xC2'); }

// 24 bits a pixel, uncompressed.
bool PlainBmp(const QByteArray& bmp) { return bmp.at(28) == 24 && bmp.at(30) == 0; }

bool TgaType(const QByteArray& tga, int type) { return tga.at(2) == type && tga.at(16) == 24; }
bool RunLengthTga(const QByteArray& tga) { return TgaType(tga, 10); }
bool PlainTga(const QByteArray& tga) { return TgaType(tga, 2); }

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
    WebPic codec;
    EXPECT_TRUE(codec.LoadFromFile(path)) << codec.lastError().toStdString();
    return codec.Picture();
}

struct SaveCase {
    const char* name;
    const char* suffix;
    bool (*save)(WebPic& codec, const QString& path);
    QImage (*picture)();
    const char* gmFormat;                 // what `gm identify` calls it; null: gm cannot read it
    QImage (*decode)(const QByteArray&); // a decoder of its own
    int tolerance;                        // the largest channel difference allowed
    bool (*layout)(const QByteArray&);    // what the flags ask for, seen in the file
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase kSaveCases[] = {
    {"jpg", "jpg", [](WebPic& c, const QString& p) { return c.SaveAsJPG(p, 80, false); }, SmoothPicture,
     "JPEG", DecodeWithQtReader, 10, Baseline},
    {"jpg_progressive", "jpg", [](WebPic& c, const QString& p) { return c.SaveAsJPG(p, 80, true); },
     SmoothPicture, "JPEG", DecodeWithQtReader, 10, Progressive},
    {"bmp", "bmp", [](WebPic& c, const QString& p) { return c.SaveAsBMP(p); }, DetailedPicture, "BMP",
     DecodeWithQtReader, 0, PlainBmp},
    {"png", "png", [](WebPic& c, const QString& p) { return c.SaveAsPNG(p); }, DetailedPicture, "PNG",
     DecodeWithQtReader, 0, [](const QByteArray& b) { return b.startsWith("\x89PNG"); }},
    {"tif", "tif", [](WebPic& c, const QString& p) { return c.SaveAsTIF(p); }, DetailedPicture, "TIFF",
     DecodeWithQtReader, 0, [](const QByteArray& b) { return b.startsWith("II*") || b.startsWith("MM"); }},
    {"tga_compressed", "tga", [](WebPic& c, const QString& p) { return c.SaveAsTGA(p, true); },
     DetailedPicture, "TGA", DecodeTga, 0, RunLengthTga},
    {"tga_uncompressed", "tga", [](WebPic& c, const QString& p) { return c.SaveAsTGA(p, false); },
     DetailedPicture, "TGA", DecodeTga, 0, PlainTga},
    {"gif", "gif", [](WebPic& c, const QString& p) { return c.SaveAsGIF(p, false, 0, 0, 0); }, FewColours,
     "GIF", DecodeGif, 0, GifNotInterlaced},
    {"gif_256_colours", "gif", [](WebPic& c, const QString& p) { return c.SaveAsGIF(p, false, 0, 0, 0); },
     AllGifColours, "GIF", DecodeGif, 0, GifNotInterlaced},
    {"gif_interlaced", "gif", [](WebPic& c, const QString& p) { return c.SaveAsGIF(p, true, 0, 0, 0); },
     FewColours, "GIF", DecodeGif, 0, GifInterlaced},
    {"emf", "emf", [](WebPic& c, const QString& p) { return c.SaveAsEMF(p); }, DetailedPicture, nullptr,
     DecodeWithCodec, 0, OneBitmapEmf},
};

class Save : public InTempFolder<::testing::TestWithParam<SaveCase>> {
protected:
    QString Target() const { return Path(QStringLiteral("saved.") + QLatin1String(GetParam().suffix)); }
};

TEST_P(Save, WritesAFileOthersRead)
{
    const SaveCase& c = GetParam();
    const QImage picture = c.picture();
    WebPic codec;
    codec.SetPicture(picture);
    ASSERT_TRUE(c.save(codec, Target())) << codec.lastError().toStdString();
    EXPECT_TRUE(codec.lastError().isEmpty());
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QFileInfo(Target()).fileName()}); // no temporary left

    const QByteArray bytes = ReadFile(Target());
    if (c.gmFormat)
        EXPECT_EQ(GmIdentify(Target()),
                  QStringLiteral("%1 %2 %3").arg(QLatin1String(c.gmFormat)).arg(picture.width()).arg(picture.height()));
    EXPECT_TRUE(c.layout(bytes));
    EXPECT_LE(MaxDifference(picture, c.decode(bytes)), c.tolerance);

    WebPic reader;
    ASSERT_TRUE(reader.LoadFromFile(Target())) << reader.lastError().toStdString();
    EXPECT_LE(MaxDifference(picture, reader.Picture()), c.tolerance);
}

TEST_P(Save, ReplacesAnExistingFile)
{
    const SaveCase& c = GetParam();
    WriteFile(Target(), "the file that was there before");
    WebPic codec;
    codec.SetPicture(c.picture());
    ASSERT_TRUE(c.save(codec, Target())) << codec.lastError().toStdString();
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
    EXPECT_LE(MaxDifference(c.picture(), c.decode(ReadFile(Target()))), c.tolerance);
}

TEST_P(Save, FailsWithoutAPicture)
{
    WebPic codec;
    EXPECT_FALSE(GetParam().save(codec, Target()));
    EXPECT_FALSE(codec.lastError().isEmpty());
    EXPECT_TRUE(FolderEntries(Folder()).isEmpty());
}

TEST_P(Save, IntoAMissingFolderFailsAndCreatesNothing)
{
    WebPic codec;
    codec.SetPicture(GetParam().picture());
    EXPECT_FALSE(GetParam().save(codec, Path(QStringLiteral("missing/saved.x"))));
    EXPECT_FALSE(codec.lastError().isEmpty());
    EXPECT_TRUE(FolderEntries(Folder()).isEmpty());
}

TEST_P(Save, OverAFolderFailsAndLeavesItAlone)
{
    ASSERT_TRUE(QDir(Folder()).mkpath(Target()));
    WriteFile(Target() + QStringLiteral("/inside.txt"), "kept");
    WebPic codec;
    codec.SetPicture(GetParam().picture());
    EXPECT_FALSE(GetParam().save(codec, Target()));
    EXPECT_FALSE(codec.lastError().isEmpty());
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QFileInfo(Target()).fileName()});
    EXPECT_EQ(ReadFile(Target() + QStringLiteral("/inside.txt")), "kept");
}

INSTANTIATE_TEST_SUITE_P(EveryEncoder, Save, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An encoder that refuses the picture leaves the file that was there, and nothing else.
struct RefusedCase {
    const char* name;
    const char* suffix;
    bool (*save)(WebPic& codec, const QString& path);
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSave : public InTempFolder<::testing::TestWithParam<RefusedCase>> {};

TEST_P(RefusedSave, KeepsTheExistingFile)
{
    const QString target = Path(QStringLiteral("saved.") + QLatin1String(GetParam().suffix));
    WriteFile(target, "the file that was there before");
    WebPic codec;
    codec.SetPicture(Smooth(70000, 1)); // wider than TGA's and GIF's 16-bit fields
    EXPECT_FALSE(GetParam().save(codec, target));
    EXPECT_FALSE(codec.lastError().isEmpty());
    EXPECT_EQ(ReadFile(target), "the file that was there before");
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
}

const RefusedCase kRefusedCases[] = {
    {"tga_compressed", "tga", [](WebPic& c, const QString& p) { return c.SaveAsTGA(p, true); }},
    {"tga_uncompressed", "tga", [](WebPic& c, const QString& p) { return c.SaveAsTGA(p, false); }},
    {"gif", "gif", [](WebPic& c, const QString& p) { return c.SaveAsGIF(p, false, 0, 0, 0); }},
};

INSTANTIATE_TEST_SUITE_P(TooWide, RefusedSave, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveGif, OfAPhotoKeepsAtMost256ColoursCloseToTheOriginal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.gif"));
    const QImage photo = Smooth(120, 90);
    WebPic codec;
    codec.SetPicture(photo);
    ASSERT_TRUE(codec.SaveAsGIF(path, false, 0, 0, 0)) << codec.lastError().toStdString();
    const QImage decoded = DecodeGif(ReadFile(path));
    QSet<QRgb> colours;
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            colours.insert(decoded.pixel(x, y));
    EXPECT_LE(colours.size(), 256);
    EXPECT_GT(colours.size(), 64); // a gradient keeps a rich palette
    EXPECT_LE(MaxDifference(photo, decoded), 48);
}

} // namespace
} // namespace tess::test

// The format table. Which format a file's bytes are taken for: the signature decides,
// whatever the name; TGA and WBMP, which have none, count only under their own suffixes
// and with a header that makes sense; scripts and text are no format at all. Which
// format a save code names, and the texts the save and open dialogs show.
#include "format_fixtures.h"
#include "imageio/picture_formats.h"
#include "imageio/libraries/qt_codec.h"
#include "test_pictures.h"

#include <QSet>

namespace tess::test {
namespace {

QByteArray Png() { return EncodeWithQt(Detailed(5, 4), "png"); }
QByteArray Jpeg() { return EncodeWithQt(Detailed(5, 4), "jpeg"); }
QByteArray Bmp() { return EncodeWithQt(Detailed(5, 4), "bmp"); }
QByteArray Tiff() { return EncodeWithQt(Detailed(5, 4), "tiff"); }
QByteArray Wbmp() { return EncodeWithQt(TwoTone(9, 4), "wbmp"); }
QByteArray Tga() { return TgaFile(Detailed(5, 4)); }
QByteArray Gif() { return EncodeWithGm(FortyColours(9, 6), "GIF"); }
QByteArray Pcx() { return EncodeWithGm(Detailed(5, 4), "PCX"); }
QByteArray Emf() { return BoxesEmf(20, 10, {}); }
QByteArray Wmf() { return BoxesWmf(20, 10, {}); }
QByteArray BareWmf() { return Wmf().mid(22); } // without the placeable header
struct IdentifyCase {
    const char* name;
    QByteArray (*bytes)();
    const char* suffix;
    const char* format; // null: not a picture the program opens
};

void PrintTo(const IdentifyCase& c, std::ostream* out) { *out << c.name; }

const IdentifyCase kCases[] = {
    {"png", Png, "png", "PNG"},
    {"png_named_bmp", Png, "bmp", "PNG"},
    {"png_unnamed", Png, "", "PNG"},
    {"jpeg_named_tga", Jpeg, "tga", "JPEG"},
    {"bmp_named_dib", Bmp, "dib", "BMP"},
    {"tiff_named_tif", Tiff, "tif", "TIFF"},
    {"gif", Gif, "gif", "GIF"},
    {"pcx_named_png", Pcx, "png", "PCX"},
    {"emf", Emf, "emf", "EMF"},
    {"placeable_wmf", Wmf, "wmf", "WMF"},
    {"bare_wmf", BareWmf, "wmf", "WMF"},
    // Taken as PCD, and so decoded by the PCD coder alone, never as the SVG it starts with.
    {"svg_with_pcd_tag", SvgWithPcdTag, "pcd", "PCD"},
    {"tga", Tga, "tga", "TGA"},
    {"tga_named_targa_in_capitals", Tga, "TARGA", "TGA"},
    {"tga_named_bmp", Tga, "bmp", nullptr},
    {"tga_unnamed", Tga, "", nullptr},
    {"tga_cut_short", [] { return Tga().left(40); }, "tga", nullptr},
    {"wbmp", Wbmp, "wbmp", "WBMP"},
    {"wbmp_named_png", Wbmp, "png", nullptr},
    {"wbmp_cut_short", [] { return Wbmp().chopped(2); }, "wbmp", nullptr},
    {"text_named_bmp", [] { return QByteArray("Just some words, not a bitmap.\n"); }, "bmp", nullptr},
    {"mvg_named_tga", MvgScript, "tga", nullptr},
    {"svg_named_tga", SvgDrawing, "tga", nullptr},
    {"msl_named_tga", [] { return MslScript("written.png"); }, "tga", nullptr},
    {"svg_named_wbmp", SvgDrawing, "wbmp", nullptr},
    {"empty", [] { return QByteArray(); }, "png", nullptr},
};

class Identify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, TakesTheFormatFromTheContent)
{
    const IdentifyCase& c = GetParam();
    const PictureFormat* format = IdentifyPicture(c.bytes(), QString::fromLatin1(c.suffix));
    if (c.format) {
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name, c.format);
    } else {
        EXPECT_EQ(format, nullptr) << format->name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Identify, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt's TGA reader takes only TGA 2.0 files; the others go to GraphicsMagick's coder.
TEST(QtTgaReader, TakesTga2FilesOnly)
{
    EXPECT_TRUE(QtCanRead(TgaFile(Detailed(5, 4)), "tga"));
    EXPECT_FALSE(QtCanRead(EncodeWithGm(Detailed(5, 4), "TGA"), "tga"));
}

// The codes the save commands pass, with the extension, the filter the save
// dialog shows for each, and what it keeps (the menu's tooltip says it).
struct SaveRowCase {
    const char* code;
    const char* extension;
    const char* filter;
    Keeps keeps;
};

void PrintTo(const SaveRowCase& c, std::ostream* out) { *out << c.code; }

const SaveRowCase kSaveRows[] = {
    {"JPG", ".jpg", "JPG image (*.jpg)|*.jpg", Keeps::Neither},
    {"BMP", ".bmp", "Bitmap (*.bmp)|*.bmp", Keeps::Neither},
    {"PNG", ".png", "PNG image (*.png)|*.png", Keeps::DepthAndAlpha},
    {"TGA", ".tga", "TGA image (*.tga)|*.tga", Keeps::AlphaOnly},
    {"TIF", ".tif", "TIF image (*.tif)|*.tif", Keeps::DepthAndAlpha},
    {"GIF", ".gif", "GIF image (*.gif)|*.gif", Keeps::Neither},
    {"EMF", ".emf", "Enhanced Metafile (*.emf)|*.emf", Keeps::Neither},
    {"WEBP", ".webp", "WebP image (*.webp)|*.webp", Keeps::AlphaOnly},
    {"EXR", ".exr", "OpenEXR image (*.exr)|*.exr", Keeps::FloatAndAlpha},
    {"JXL", ".jxl", "JPEG XL image (*.jxl)|*.jxl", Keeps::DepthAndAlpha},
    {"AVIF", ".avif", "AVIF image (*.avif)|*.avif", Keeps::AlphaOnly},
};

class SaveRow : public ::testing::TestWithParam<SaveRowCase> {};

TEST_P(SaveRow, IsFoundByItsCode)
{
    const SaveRowCase& c = GetParam();
    const SaveFormat* format = FindSaveFormat(QString::fromLatin1(c.code));
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->code, c.code);
    EXPECT_STREQ(format->extension, c.extension);
    EXPECT_STREQ(format->filter, c.filter);
    EXPECT_EQ(format->keeps, c.keeps);
    EXPECT_NE(format->write, nullptr);
}

INSTANTIATE_TEST_SUITE_P(SaveFormats, SaveRow, ::testing::ValuesIn(kSaveRows),
                         [](const auto& info) { return std::string(info.param.code); });

// Codes are compared exactly: other letter case, the formats only opened, and names
// that merely resemble a code find nothing.
class UnknownSaveCode : public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownSaveCode, FindsNothing) { EXPECT_EQ(FindSaveFormat(QString::fromUtf8(GetParam())), nullptr); }

INSTANTIATE_TEST_SUITE_P(Codes, UnknownSaveCode,
                         ::testing::Values("jpg", "Png", "JPEG", "TIFF", "PCX", "WBMP", "JPG ", ".jpg", ""));

// The open dialog's text is made from the table's suffixes and kinds: every entry as the
// program has always shown it, the first listing its patterns in the program's order.
TEST(OpenFilter, IsTheProgramsText)
{
    EXPECT_EQ(OpenFilter().toStdString(),
              std::string(
                   "All supported formats|*.bmp;*.dib;*.emf;*.gif;*.jpeg;*.jpg;*.pcd;*.pcx;*.png;*.rle;*.tga;*.targa;"
                   "*.tif;*.tiff;*.wbmp;*.wmf;*.webp;*.exr;*.jxl;*.avif|"
                   "AVIF images (*.avif)|*.avif;|"
                  "Bitmaps (*.bmp;*.dib;*.rle;*.wbmp)|*.bmp;*.dib;*.rle;*.wbmp;|"
                  "GIF images (*.gif)|*.gif;|"
                  "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg;|"
                  "JPEG XL images (*.jxl)|*.jxl;|"
                  "Kodak Photo-CD (*.pcd)|*.pcd;|"
                  "Metafiles (*.emf;*.wmf)|*.emf;*.wmf;|"
                  "OpenEXR images (*.exr)|*.exr;|"
                  "Portable network graphics (*.png)|*.png;|"
                  "Targa images (*.tga;*.targa)|*.tga;*.targa;|"
                  "TIFF images (*.tif;*.tiff)|*.tif;*.tiff;|"
                  "WebP images (*.webp)|*.webp;|"
                  "ZSoft Paintbrush (*.pcx)|*.pcx;|"));
}

// The names a user types for a save format - a file's suffix, a command line's --format -
// in any case; the formats only opened, and anything else, name none.
TEST(SaveFormatNames, NameTheFormatsTexturesAreSavedIn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"jpg", "JPG"}, {"JPEG", "JPG"}, {"png", "PNG"}, {"Bmp", "BMP"}, {"gif", "GIF"}, {"tif", "TIF"},
        {"TIFF", "TIF"}, {"emf", "EMF"}, {"tga", "TGA"}, {"WebP", "WEBP"}, {"exr", "EXR"}, {"JXL", "JXL"}, {"avif", "AVIF"}, {"heic", nullptr}, {"pcx", nullptr}, {"wmf", nullptr}, {"dib", nullptr},
        {"targa", nullptr}, {".png", nullptr}, {"jp", nullptr}, {"", nullptr},
    };
    for (const auto& [name, code] : cases) {
        const SaveFormat* format = SaveFormatNamed(QString::fromLatin1(name));
        if (!code) {
            EXPECT_EQ(format, nullptr) << name;
            continue;
        }
        ASSERT_NE(format, nullptr) << name;
        EXPECT_STREQ(format->code, code) << name;
    }
    EXPECT_EQ(SaveFormatNameList(), QStringLiteral("jpg, bmp, png, tga, tif, gif, emf, webp, exr, jxl or avif"));
    EXPECT_EQ(SaveFormatNameList([](const SaveFormat& f) { return f.quality > 0; }), QStringLiteral("jpg"));
}

QStringList Patterns(const QString& list) { return list.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// The open filter offers exactly the suffixes that open: all of them in its first
// entry, and each in one of the entries by kind.
TEST(OpenFilter, OffersEverySuffixThatOpens)
{
    QSet<QString> opened;
    for (const FormatFixture& fixture : FormatFixtures())
        opened.insert(QStringLiteral("*.") + QLatin1StringView(fixture.suffix));

    const QString filter = OpenFilter();
    ASSERT_TRUE(filter.endsWith(QLatin1Char('|')));
    const QStringList parts = filter.chopped(1).split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 28); // fourteen entries, each a description and a pattern list
    EXPECT_EQ(parts[0], QStringLiteral("All supported formats"));
    const QStringList all = Patterns(parts[1]);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()), opened);
    EXPECT_EQ(all.size(), opened.size());

    QStringList byKind;
    for (qsizetype i = 3; i < parts.size(); i += 2) {
        EXPECT_TRUE(parts[i].endsWith(QLatin1Char(';'))) << parts[i].toStdString();
        byKind += Patterns(parts[i]);
    }
    EXPECT_EQ(QSet<QString>(byKind.begin(), byKind.end()), opened);
    EXPECT_EQ(byKind.size(), opened.size());
}

} // namespace
} // namespace tess::test

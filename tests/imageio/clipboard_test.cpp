// Paste takes a picture from the clipboard in whatever form Qt offers it: a picture
// held in the process, or the encoded bytes of a listed format. Anything else, or an
// empty clipboard, fails with a reason and no picture.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tess::test {
namespace {

QImage Picture() { return Detailed(23, 17); }

struct PasteCase {
    const char* name;
    QMimeData* (*data)(); // what goes on the clipboard; null: it is cleared
    bool pastes;
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

QMimeData* WithBytes(const char* type, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(type), bytes);
    return data;
}

const PasteCase kCases[] = {
    {"picture_in_process",
     [] {
         auto* data = new QMimeData;
         data->setImageData(Picture());
         return data;
     },
     true},
    {"png_bytes", [] { return WithBytes("image/png", EncodeWithQt(Picture(), "png")); }, true},
    {"bmp_bytes", [] { return WithBytes("image/bmp", EncodeWithQt(Picture(), "bmp")); }, true},
    {"svg_then_png_bytes",
     [] {
         QMimeData* data = WithBytes("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
         data->setData(QStringLiteral("image/png"), EncodeWithQt(Picture(), "png"));
         return data;
     },
     true},
    {"cleared", nullptr, false},
    {"text", [] {
         auto* data = new QMimeData;
         data->setText(QStringLiteral("words"));
         return data;
     },
     false},
    {"svg_bytes", [] { return WithBytes("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"); }, false},
    {"png_of_100000_by_100000", [] { return WithBytes("image/png", PngDeclaring(100000, 100000)); }, false},
};

class Paste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(Paste, TakesThePictureOrSaysWhyNot)
{
    const PasteCase& c = GetParam();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (c.data)
        clipboard->setMimeData(c.data());
    else
        clipboard->clear();

    const PictureResult pasted = PastePicture();
    EXPECT_EQ(bool(pasted), c.pastes) << pasted.error.toStdString();
    if (c.pastes) {
        EXPECT_EQ(pasted.value.format(), QImage::Format_RGB32);
        EXPECT_EQ(MaxDifference(Picture(), pasted.value), 0);
        EXPECT_TRUE(pasted.error.isEmpty());
    } else {
        EXPECT_FALSE(pasted.error.isEmpty());
    }
    clipboard->clear();
}

INSTANTIATE_TEST_SUITE_P(Clipboard, Paste, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An image/png offered with no bytes is no file: the reason says what was offered.
TEST(Paste, EmptyOfferSaysWhatWasOffered)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(WithBytes("image/png", {}));
    const PictureResult pasted = PastePicture();
    clipboard->clear();
    EXPECT_FALSE(pasted);
    EXPECT_TRUE(pasted.error.contains(QStringLiteral("image/png"))) << pasted.error.toStdString();
    EXPECT_FALSE(pasted.error.contains(QStringLiteral("file"))) << pasted.error.toStdString();
}

} // namespace
} // namespace tess::test

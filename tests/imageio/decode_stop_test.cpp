// A decode told to stop by the thread's stop check (loop_pool.h) ends with a Cancelled
// failure, asking no more after the check said stop, while a decode left alone asks it
// row after row; the file's own read stops too. And the JPEG decoder that made this
// possible reads a file into the pixels Qt's reader gives.
#include "engine/loop_pool.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/formats/webp_codec.h"
#include "imageio/picture_codec.h"
#include "imageio/picture_decoder.h"
#include "imageio/picture_formats.h"
#include "imageio/viewer_colours.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDirIterator>
#include <QImageWriter>
#include <QTemporaryDir>

namespace tess::test {
namespace {

// Says "go on" `goOns` times, then "stop" for good; counts every question.
class StopAfter : public StopCheck {
public:
    explicit StopAfter(int goOns) : goOns_(goOns) {}
    bool goOn() override { return ++asked_ <= goOns_; }
    int asked() const { return asked_; }

private:
    int goOns_;
    int asked_ = 0;
};

QByteArray ProgressiveJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

QByteArray WebpFile(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const Done written = WriteWebp(picture, buffer);
    EXPECT_TRUE(written) << written.error.toStdString();
    return bytes;
}

struct StopCase {
    const char* name;
    const char* suffix;
    QByteArray (*file)(const QImage& picture);
    bool rowByRow; // asks between rows (else only around a library's one call)
};

constexpr int kWidth = 256, kHeight = 1024;

const StopCase kStopCases[] = {
    {"jpeg", "jpg", [](const QImage& p) { return EncodeWithQt(p, "jpeg", 90); }, true},
    {"progressive_jpeg", "jpg", ProgressiveJpeg, true},
    {"grey_jpeg", "jpg", [](const QImage& p) { return EncodeWithQt(p.convertToFormat(QImage::Format_Grayscale8), "jpeg"); }, true},
    {"png", "png", [](const QImage& p) { return EncodeWithQt(p, "png"); }, true},
    {"tiff_strips", "tif", [](const QImage& p) { return EncodeWithGm(p, "TIFF"); }, true},
    {"tiff_16_bit", "tif", [](const QImage& p) { return EncodeWithQt(p.convertToFormat(QImage::Format_RGBX64), "tiff"); }, true},
    {"gif", "gif", [](const QImage& p) { return EncodeWithGm(p, "GIF"); }, true},
    {"bmp", "bmp", [](const QImage& p) { return EncodeWithQt(p, "bmp"); }, true},
    {"tga", "tga", [](const QImage& p) { return TgaFile(p); }, true},
    {"pcx", "pcx", [](const QImage& p) { return EncodeWithGm(p, "PCX"); }, true},
    {"webp", "webp", WebpFile, true},
    {"exr", "exr", [](const QImage& p) { return ExrFile(p); }, true},
};

class DecodeStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(DecodeStopTest, EndsCancelledSoonAfterTheStop)
{
    const StopCase& c = GetParam();
    const QByteArray file = c.file(Detailed(kWidth, kHeight));
    const QString suffix = QLatin1String(c.suffix);

    StopAfter never(1 << 30);
    {
        const ScopedStopCheck named(&never);
        const PictureResult whole = DecodePicture(file, suffix);
        ASSERT_TRUE(whole) << whole.error.toStdString();
        EXPECT_EQ(whole.value.size(), QSize(kWidth, kHeight));
    }
    if (c.rowByRow) { // asked along the way, not only before and after
        EXPECT_GE(never.asked(), 10);
    }

    for (const int goOns : {0, 3}) {
        if (goOns >= never.asked() - 1)
            continue; // a library that decodes in one call is asked before it and after
        StopAfter stop(goOns);
        const ScopedStopCheck named(&stop);
        const PictureResult stopped = DecodePicture(file, suffix);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(stopped.kind, FailureKind::Cancelled) << stopped.error.toStdString();
        EXPECT_TRUE(stopped.value.isNull());
        // The decode returned soon after the first "stop" (a reader of Qt's tries a few
        // reads more, each refused), without going on through the rows.
        EXPECT_LE(stop.asked(), goOns + 4) << goOns;
        if (c.rowByRow) {
            EXPECT_LT(stop.asked(), never.asked() / 2) << goOns;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file's read asks too, between its parts: a stop during it ends the load the same way.
TEST(LoadStop, StopsWhileTheFileIsRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.bmp"));
    WriteFile(path, EncodeWithQt(Detailed(3000, 2000), "bmp")); // 18 MB: two parts and more
    StopAfter stop(1);
    const ScopedStopCheck named(&stop);
    const PictureResult loaded = LoadPicture(path);
    EXPECT_EQ(loaded.kind, FailureKind::Cancelled) << loaded.error.toStdString();
    EXPECT_EQ(stop.asked(), 2);
}

// The conversion of a picture with a profile into sRGB asks between bands of rows and
// stops; left alone, its bytes are those of Qt's conversion of the whole picture.
TEST(ColourStop, ConvertsInBandsAsTheWholePictureWouldBe)
{
    QImage wide = Detailed(600, 4000).convertToFormat(QImage::Format_RGBX64);
    wide.setColorSpace(QColorSpace::DisplayP3);
    QImage whole = wide.convertToFormat(QImage::Format_RGBA64);
    whole.convertToColorSpace(QColorSpace::SRgb);
    whole.reinterpretAsFormat(QImage::Format_RGBX64);

    StopAfter never(1 << 30);
    {
        const ScopedStopCheck named(&never);
        const PictureResult held = AsViewersShow(wide);
        ASSERT_TRUE(held) << held.error.toStdString();
        ASSERT_EQ(held.value.format(), whole.format());
        for (int y = 0; y < whole.height(); ++y)
            ASSERT_EQ(0, std::memcmp(held.value.constScanLine(y), whole.constScanLine(y),
                                     std::size_t(whole.bytesPerLine())))
                << "row " << y;
    }
    EXPECT_GE(never.asked(), 2);

    StopAfter stop(1);
    const ScopedStopCheck named(&stop);
    const PictureResult stopped = AsViewersShow(wide);
    EXPECT_EQ(stopped.kind, FailureKind::Cancelled) << stopped.error.toStdString();
    EXPECT_EQ(stop.asked(), 2);
}

// The program's JPEG reading against Qt's own reader, the orientation as Qt applies it
// (both apply the EXIF turn; where Qt's misses one, the files are left out).
QImage QtReading(const QByteArray& bytes)
{
    const PictureResult read = DecodeWithQt(bytes, "jpeg");
    return read ? read.value : QImage();
}

void ExpectQtsPixels(const QByteArray& bytes, const std::string& what)
{
    const PictureResult ours = DecodePicture(bytes, u"jpg");
    const QImage qt = QtReading(bytes);
    ASSERT_EQ(bool(ours), !qt.isNull()) << what << ": " << ours.error.toStdString();
    if (qt.isNull())
        return;
    ASSERT_EQ(ours.value.format(), qt.format()) << what;
    ASSERT_EQ(ours.value.size(), qt.size()) << what;
    for (int y = 0; y < qt.height(); ++y)
        ASSERT_EQ(0, std::memcmp(ours.value.constScanLine(y), qt.constScanLine(y), std::size_t(qt.bytesPerLine())))
            << what << " row " << y;
}

TEST(JpegDecoder, GivesQtsPixelsForMadeFiles)
{
    const QImage photo = Detailed(301, 203); // odd sizes: partial blocks at the edges
    QImage wide = photo.convertToFormat(QImage::Format_RGB32);
    wide.setColorSpace(QColorSpace::DisplayP3); // an embedded profile
    const std::pair<const char*, QByteArray> files[] = {
        {"colour", EncodeWithQt(photo, "jpeg", 90)},
        {"low quality", EncodeWithQt(photo, "jpeg", 20)},
        {"progressive", ProgressiveJpeg(photo)},
        {"grey", EncodeWithQt(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg")},
        {"profile", EncodeWithQt(wide, "jpeg")},
        {"GraphicsMagick's", EncodeWithGm(photo, "JPEG")},
    };
    for (const auto& [what, bytes] : files)
        ExpectQtsPixels(bytes, what);
}

TEST(JpegDecoder, GivesQtsPixelsForRealFiles)
{
    // Read by other means on purpose: CMYK with a profile, and an EXIF block Qt's reader misses.
    const QStringList ownWays{QStringLiteral("hopper_fogra39_cmyk.jpg"), QStringLiteral("has-lens-info_xmp_first.jpg")};
    int files = 0;
    for (const char* folder : {REAL_PICTURES_DIR, REGRESSIONS_DIR}) {
        QDirIterator found(QLatin1String(folder), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString path = found.next();
            if (ownWays.contains(QFileInfo(path).fileName()))
                continue;
            ExpectQtsPixels(ReadFile(path), path.toStdString());
            ++files;
        }
    }
    EXPECT_GE(files, 15);
}

} // namespace
} // namespace tess::test

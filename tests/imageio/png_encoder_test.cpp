// The PNG writer that deflates in strips: the same bytes for 1, 2 and 8 threads; every
// pixel read back exactly by Qt (libpng), Pillow and GraphicsMagick, at 8 and 16 bits,
// with alpha and without; the rows filtered exactly as libpng filters them by default
// (its inflated data equals ours); the chunks the program has always written; a failed
// write reported.
#include "imageio/formats/png_encoder.h"
#include "imageio/run/picture_views.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QProcess>

#include <zlib.h>

#include <string>

namespace tess::test {
namespace {

QByteArray Encode(const QImage& picture, int threads, ConstPictureView view = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Done written = WritePngOnThreads(view.data ? view : viewOf(picture), picture.dotsPerMeterX(),
                                           picture.dotsPerMeterY(), threads, buffer);
    EXPECT_TRUE(written) << written.error.toStdString();
    return buffer.data();
}

struct Chunk {
    QByteArray type, data;
};

// The chunks after the signature, each CRC checked.
std::vector<Chunk> Chunks(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1A\n"));
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto u32 = [&png](qsizetype i) {
            return std::uint32_t(std::uint8_t(png[i])) << 24 | std::uint32_t(std::uint8_t(png[i + 1])) << 16 |
                   std::uint32_t(std::uint8_t(png[i + 2])) << 8 | std::uint8_t(png[i + 3]);
        };
        const qsizetype size = u32(at);
        const QByteArray typed = png.mid(at + 4, 4 + size);
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())), u32(at + 8 + size));
        chunks.push_back({typed.left(4), typed.mid(4)});
        at += 12 + size;
    }
    return chunks;
}

// The IDAT data inflated by zlib, which also checks the Adler-32.
QByteArray Inflated(const QByteArray& png)
{
    QByteArray stream;
    for (const Chunk& chunk : Chunks(png))
        if (chunk.type == "IDAT")
            stream += chunk.data;
    QByteArray out;
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
    inflateEnd(&z);
    return out;
}

// The picture's R, G, B bytes, rows top-down.
QByteArray Rgb(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    return bytes;
}

// Debian's Python, which has Pillow: the file's pixels as R, G, B bytes.
QByteArray ReadWithPillow(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys; from PIL import Image; "
                                                       "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())"),
                  path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

struct PictureCase {
    const char* name;
    int width, height;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// Strips of 1 MiB of filtered data: one strip, several strips with a short last one, a
// row longer than a strip (one row a strip), and a single pixel.
const PictureCase kPictures[] = {
    {"one_strip", 61, 37},
    {"several_strips", 1000, 1100},
    {"rows_longer_than_a_strip", 360000, 3},
    {"one_pixel", 1, 1},
};

class PngStrips : public InTempFolder<::testing::TestWithParam<PictureCase>> {};

TEST_P(PngStrips, SameBytesForAnyThreadsAndReadBackExactly)
{
    const QImage picture = Detailed(GetParam().width, GetParam().height);
    const QByteArray one = Encode(picture, 1);
    EXPECT_TRUE(Encode(picture, 2) == one);
    EXPECT_TRUE(Encode(picture, 8) == one);

    const QByteArray rgb = Rgb(picture);
    const QImage byQt = QImage::fromData(one, "PNG");
    ASSERT_FALSE(byQt.isNull());
    EXPECT_TRUE(Rgb(byQt) == rgb);
    const QString path = Path(QStringLiteral("strips.png"));
    WriteFile(path, one);
    EXPECT_TRUE(ReadWithPillow(path) == rgb);
    if (picture.width() * picture.height() <= 2'000'000) { // gm decodes slowly at Q16
        EXPECT_TRUE(Rgb(DecodeWithGm(one)) == rgb);
    }
}

// The same filter on every row as libpng's default choice, so the same filtered bytes
// as Qt's writer (libpng) deflates.
TEST_P(PngStrips, FilteredAsLibpngFilters)
{
    const QImage picture = Detailed(GetParam().width, GetParam().height);
    EXPECT_TRUE(Inflated(Encode(picture, 2)) == Inflated(EncodeWithQt(picture, "png")));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngStrips, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every held format: 8-bit RGBA and the 16-bit layouts, in one strip and in several
// (at 8 bytes a pixel, 1000 x 1100 is eight strips): the same bytes on 1 and 4 threads,
// the rows filtered exactly as libpng filters them at that depth (Qt's writer, whose
// inflated data must equal ours), and read back by Qt's reader in the same format with
// every sample.
struct LayoutCase {
    const char* name;
    QImage::Format format;
    int width, height;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

const LayoutCase kLayouts[] = {
    {"argb32", QImage::Format_ARGB32, 61, 37},      {"argb32_strips", QImage::Format_ARGB32, 1000, 1100},
    {"rgbx64", QImage::Format_RGBX64, 61, 37},      {"rgbx64_strips", QImage::Format_RGBX64, 1000, 1100},
    {"rgba64", QImage::Format_RGBA64, 61, 37},      {"rgba64_strips", QImage::Format_RGBA64, 1000, 1100},
    {"grey16", QImage::Format_Grayscale16, 61, 37}, {"grey16_strips", QImage::Format_Grayscale16, 1000, 1100},
};

class PngLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayouts, SameBytesForAnyThreadsFilteredAsLibpngAndReadBackExactly)
{
    const LayoutCase& c = GetParam();
    const QImage picture = Held(c.format, c.width, c.height);
    const QByteArray one = Encode(picture, 1);
    EXPECT_TRUE(Encode(picture, 4) == one);
    EXPECT_TRUE(Inflated(one) == Inflated(EncodeWithQt(picture, "png")));
    const QImage read = QImage::fromData(one, "PNG");
    ASSERT_EQ(read.format(), picture.format());
    EXPECT_TRUE(read == picture);
}

INSTANTIATE_TEST_SUITE_P(HeldFormats, PngLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// IHDR names the depth and the colour type of each layout.
TEST(PngEncoder, HeaderNamesDepthAndChannels)
{
    const std::pair<QImage::Format, const char*> cases[] = {
        {QImage::Format_RGB32, "0802"}, {QImage::Format_ARGB32, "0806"}, {QImage::Format_RGBX64, "1002"},
        {QImage::Format_RGBA64, "1006"}, {QImage::Format_Grayscale16, "1000"},
    };
    for (const auto& [format, depthAndType] : cases) {
        const std::vector<Chunk> chunks = Chunks(Encode(Held(format, 3, 2), 1));
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks[0].data.mid(8, 2).toHex().toStdString(), depthAndType) << format;
    }
}

// Bottom-up rows and padded rows are the same picture as the plain one.
TEST(PngEncoder, RowOrderAndPaddingDoNotShow)
{
    const QImage picture = Detailed(300, 4000);
    const QByteArray plain = Encode(picture, 2);
    const QImage flipped = picture.mirrored(false, true);
    EXPECT_TRUE(Encode(flipped, 2, viewOf(flipped).flipped()) == plain);
    QImage padded(picture.width() + 5, picture.height(), QImage::Format_RGB32);
    padded.setDotsPerMeterX(picture.dotsPerMeterX());
    padded.setDotsPerMeterY(picture.dotsPerMeterY());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(padded.scanLine(y), picture.constScanLine(y), std::size_t(picture.width()) * 4);
    EXPECT_TRUE(Encode(padded, 2, {padded.constBits(), picture.width(), picture.height(), padded.bytesPerLine()}) == plain);
}

// IHDR (8-bit RGB, not interlaced), pHYs with the picture's resolution as Qt wrote it,
// the data, IEND; no pHYs for a picture without a resolution.
TEST(PngEncoder, ChunksAsQtWroteThem)
{
    QImage picture = Detailed(40, 30);
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(2835);
    std::vector<Chunk> chunks = Chunks(Encode(picture, 1));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data.toHex().toStdString(), "000000280000001e0802000000");
    EXPECT_EQ(chunks[1].type, "pHYs");
    EXPECT_EQ(chunks[1].data.toHex().toStdString(), "00000ec400000b1301");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (std::size_t i = 2; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].type, "IDAT");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePngOnThreads(viewOf(picture), 0, 0, 1, buffer));
    chunks = Chunks(buffer.data());
    EXPECT_EQ(chunks[1].type, "IDAT");
}

// A device that takes a few hundred bytes and then no more (a full disk): the failure
// comes back with every thread count, with the device's reason.
class TakesOnly final : public QIODevice {
public:
    explicit TakesOnly(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        if (length > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= length;
        return length;
    }

private:
    qint64 room_;
};

TEST(PngEncoder, FailedWriteIsReported)
{
    const QImage picture = Detailed(1000, 1100);
    for (int threads : {1, 2, 8}) {
        TakesOnly device(200); // the header, then not the first strip
        const Done written = WritePngOnThreads(viewOf(picture), 0, 0, threads, device);
        EXPECT_FALSE(written);
        EXPECT_TRUE(written.error.contains(QLatin1String("No space left on device"))) << written.error.toStdString();
    }
}

} // namespace
} // namespace tess::test

// The variants of BMP and TGA other programs write, made byte by byte from the
// formats' definitions: each opens as the picture it holds, upright and unmirrored.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QtEndian>

#include <cmath>
#include <functional>

namespace tess::test {
namespace {

constexpr int kWidth = 3, kHeight = 2;
// Straight RGBA, top row first.
constexpr QRgb kPixels[kHeight][kWidth] = {{qRgba(255, 255, 255, 255), qRgba(255, 0, 0, 128), qRgba(8, 200, 99, 0)},
                                           {qRgba(10, 20, 30, 255), qRgba(200, 100, 50, 64), qRgba(0, 0, 0, 255)}};

using Encode = std::function<QByteArray(QRgb)>;

QByteArray Le16(quint32 v) { QByteArray b(2, '\0'); qToLittleEndian(quint16(v), b.data()); return b; }
QByteArray Le32(quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; }

int Widen5(int v) { return (v >> 3) << 3 | (v >> 3) >> 2; }
int Widen6(int v) { return (v >> 2) << 2 | (v >> 2) >> 4; }

// The picture the program holds: `pixel` maps each stored pixel to what is held, in
// straight ARGB.
QImage Held(const std::function<QRgb(QRgb)>& pixel)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, pixel(kPixels[y][x]));
    return image;
}

QRgb Opaque(QRgb p) { return qRgb(qRed(p), qGreen(p), qBlue(p)); }
QRgb Straight(QRgb p) { return p; }
QRgb Rgb565(QRgb p) { return qRgb(Widen5(qRed(p)), Widen6(qGreen(p)), Widen5(qBlue(p))); }
QRgb Rgb555(QRgb p) { return qRgb(Widen5(qRed(p)), Widen5(qGreen(p)), Widen5(qBlue(p))); }

// Rows padded to four bytes, bottom-up unless `topDown`.
QByteArray BmpRows(const Encode& encode, bool topDown)
{
    QByteArray rows;
    for (int i = 0; i < kHeight; ++i) {
        const int y = topDown ? i : kHeight - 1 - i;
        QByteArray row;
        for (int x = 0; x < kWidth; ++x)
            row += encode(kPixels[y][x]);
        row.append((4 - row.size() % 4) % 4, '\0');
        rows += row;
    }
    return rows;
}

struct BmpShape {
    quint32 infoSize;
    quint16 bits;
    quint32 compression;
    std::array<quint32, 4> masks; // red, green, blue, alpha; after the header when it is 40 bytes
    bool topDown;
};

// An info header of `infoSize` bytes and the rows, without the file header.
QByteArray Dib(const BmpShape& s, const Encode& encode)
{
    const QByteArray rows = BmpRows(encode, s.topDown);
    QByteArray info;
    if (s.infoSize == 12) {
        info = Le32(12) + Le16(kWidth) + Le16(kHeight) + Le16(1) + Le16(s.bits);
    } else {
        info = Le32(s.infoSize) + Le32(kWidth) + Le32(s.topDown ? quint32(-kHeight) : kHeight) + Le16(1) +
               Le16(s.bits) + Le32(s.compression) + Le32(rows.size()) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
        QByteArray masks;
        for (quint32 m : s.masks)
            masks += Le32(m);
        if (s.infoSize == 40)
            info += s.compression == 3 ? masks.left(12) : QByteArray();
        else
            info += masks.left(qsizetype(s.infoSize) - 40);
        info.resize(qsizetype(s.infoSize) + (s.infoSize == 40 && s.compression == 3 ? 12 : 0), '\0');
        if (s.infoSize >= 108)
            info.replace(56, 4, "BGRs");
    }
    return info + rows;
}

QByteArray Bmp(const BmpShape& s, const Encode& encode)
{
    const QByteArray dib = Dib(s, encode);
    const quint32 offset = 14 + s.infoSize + (s.infoSize == 40 && s.compression == 3 ? 12 : 0);
    return "BM" + Le32(14 + dib.size()) + Le32(0) + Le32(offset) + dib;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

QByteArray Bgr(QRgb p) { return Bytes({qBlue(p), qGreen(p), qRed(p)}); }
QByteArray Bgra(QRgb p) { return Bgr(p) + char(qAlpha(p)); }
QByteArray Bgr0(QRgb p) { return Bgr(p) + '\0'; }
// Colours multiplied by alpha, rounded: dividing them back is exact to 255 / (2 alpha)
// levels, 2 at the lowest alpha of kPixels.
QByteArray BgraPremultiplied(QRgb p)
{
    const auto times = [a = qAlpha(p)](int v) { return int(std::nearbyint(v * a / 255.0)); };
    return Bytes({times(qBlue(p)), times(qGreen(p)), times(qRed(p)), qAlpha(p)});
}
QByteArray Pack565(QRgb p) { return Le16(quint32(qRed(p) >> 3 << 11 | qGreen(p) >> 2 << 5 | qBlue(p) >> 3)); }
QByteArray Pack555(QRgb p) { return Le16(quint32(qRed(p) >> 3 << 10 | qGreen(p) >> 3 << 5 | qBlue(p) >> 3)); }

constexpr std::array<quint32, 4> k565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<quint32, 4> k8888 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// TGA: `origin` 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right.
struct TgaShape {
    quint8 type;     // 1 mapped, 2 true colour, 3 grey; +8 run-length
    quint8 depth;
    quint8 alphaBits;
    int origin;
    quint8 mapBits;  // colour-mapped: entry size
    int attributes;  // the 2.0 extension area's attributes type; -1: no footer
};

QByteArray Tga(const TgaShape& s, const Encode& encode)
{
    const bool right = s.origin == 1 || s.origin == 3, top = s.origin >= 2;
    QByteArray map;
    if (s.type % 8 == 1)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb p = kPixels[y][x];
                map += s.mapBits == 16 ? Pack555(p) : s.mapBits == 24 ? Bgr(p) : Bgra(p);
            }
    QByteArray header = QByteArray(1, '\0') + char(map.isEmpty() ? 0 : 1) + char(s.type) + Le16(0) +
                        Le16(map.isEmpty() ? 0 : kWidth * kHeight) + char(s.mapBits) + Le16(0) + Le16(0) +
                        Le16(kWidth) + Le16(kHeight) + char(s.depth) +
                        char(s.alphaBits | (right ? 0x10 : 0) | (top ? 0x20 : 0));
    QByteArray pixels;
    for (int i = 0; i < kHeight; ++i) {
        const int y = top ? i : kHeight - 1 - i;
        for (int j = 0; j < kWidth; ++j) {
            const int x = right ? kWidth - 1 - j : j;
            const QByteArray pixel = s.type % 8 == 1 ? QByteArray(1, char(y * kWidth + x)) : encode(kPixels[y][x]);
            pixels += s.type >= 8 ? '\0' + pixel : pixel; // one raw packet a pixel
        }
    }
    QByteArray file = header + map + pixels;
    if (s.attributes >= 0) {
        QByteArray extension(495, '\0');
        extension[0] = char(495);
        extension[494] = char(s.attributes);
        const quint32 at = quint32(file.size());
        file += extension + Le32(at) + Le32(0) + QByteArray("TRUEVISION-XFILE.\0", 18);
    }
    return file;
}

int Grey(QRgb p) { return (qRed(p) * 3 + qGreen(p) * 6 + qBlue(p)) / 10; }
QByteArray GreyByte(QRgb p) { return QByteArray(1, char(Grey(p))); }
QByteArray GreyAlpha(QRgb p) { return Bytes({Grey(p), qAlpha(p)}); }
QRgb GreyOpaque(QRgb p) { return qRgb(Grey(p), Grey(p), Grey(p)); }
QRgb GreyStraight(QRgb p) { return qRgba(Grey(p), Grey(p), Grey(p), qAlpha(p)); }
// Colours with every alpha byte 0, as many writers leave a 32-bit TGA's.
QByteArray BgrZeroAlpha(QRgb p) { return Bytes({qBlue(p), qGreen(p), qRed(p), 0}); }
// stb widens TGA's 5-bit entries by v·255/31, rounding down: within 1 of exact.
QRgb Tga555(QRgb p) { return Rgb555(p); }

struct VariantCase {
    std::string name;
    const char* suffix;
    std::function<QByteArray()> file;
    std::function<QRgb(QRgb)> shown;
    int tolerance;
};

void PrintTo(const VariantCase& c, std::ostream* out) { *out << c.name; }

std::vector<VariantCase> Cases()
{
    std::vector<VariantCase> cases;
    for (quint32 size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        for (bool topDown : {false, true}) {
            if (size == 12 && topDown)
                continue; // the core header's height is unsigned
            const std::string name = "bmp_" + std::to_string(size) + (topDown ? "_top_down" : "");
            cases.push_back({name + "_24", "bmp",
                             [=] { return Bmp({size, 24, 0, {}, topDown}, Bgr); }, Opaque, 0});
            if (size >= 40 && size != 64) { // OS/2's 64-byte header has no bit-fields
                cases.push_back({name + "_565", "bmp",
                                 [=] { return Bmp({size, 16, 3, k565, topDown}, Pack565); }, Rgb565, 0});
            }
            if (size >= 40) {
                cases.push_back({name + "_dib", "dib",
                                 [=] { return Dib({size, 24, 0, {}, topDown}, Bgr); }, Opaque, 0});
            }
        }
    cases.push_back({"bmp_40_555", "bmp", [] { return Bmp({40, 16, 0, {}, false}, Pack555); }, Rgb555, 0});
    cases.push_back({"bmp_56_bitfields_32", "bmp", [] { return Bmp({56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, false}, Bgr0); },
                     Opaque, 0});
    cases.push_back({"bmp_124_with_alpha", "bmp", [] { return Bmp({124, 32, 3, k8888, false}, Bgra); }, Straight, 0});
    cases.push_back({"dib_12", "dib", [] { return Dib({12, 24, 0, {}, false}, Bgr); }, Opaque, 0});
    cases.push_back({"dib_40_565", "dib", [] { return Dib({40, 16, 3, k565, false}, Pack565); }, Rgb565, 0});
    for (int origin = 0; origin < 4; ++origin) {
        const std::string o = "_origin_" + std::to_string(origin);
        cases.push_back({"tga_24" + o, "tga", [=] { return Tga({2, 24, 0, origin, 0, -1}, Bgr); },
                         Opaque, 0});
        cases.push_back({"tga_32_v2" + o, "tga",
                         [=] { return Tga({2, 32, 8, origin, 0, 3}, Bgra); }, Straight, 0});
        cases.push_back({"tga_grey_alpha_rle" + o, "tga",
                         [=] { return Tga({11, 16, 8, origin, 0, -1}, GreyAlpha); }, GreyStraight, 0});
    }
    cases.push_back({"tga_32_rle_v2", "tga", [] { return Tga({10, 32, 8, 2, 0, 3}, Bgra); }, Straight, 0});
    cases.push_back({"tga_32_v2_no_alpha", "tga", [] { return Tga({2, 32, 8, 0, 0, 0}, Bgra); }, Opaque, 0});
    cases.push_back({"tga_32_no_alpha_bits", "tga", [] { return Tga({2, 32, 0, 0, 0, -1}, Bgra); }, Opaque, 0});
    cases.push_back({"tga_grey", "tga", [] { return Tga({3, 8, 0, 2, 0, -1}, GreyByte); }, GreyOpaque, 0});
    cases.push_back({"tga_mapped_16", "tga", [] { return Tga({1, 8, 0, 2, 16, -1}, Bgr); }, Tga555, 1});
    cases.push_back({"tga_mapped_24", "tga", [] { return Tga({1, 8, 0, 2, 24, -1}, Bgr); }, Opaque, 0});
    cases.push_back({"tga_mapped_32_rle", "tga", [] { return Tga({9, 8, 8, 2, 32, 3}, Bgr); }, Straight, 0});
    cases.push_back({"tga_32_alpha_all_zero", "tga", [] { return Tga({2, 32, 8, 0, 0, -1}, BgrZeroAlpha); }, Opaque, 0});
    cases.push_back({"tga_32_v2_useful_alpha_all_zero", "tga", [] { return Tga({10, 32, 8, 2, 0, 3}, BgrZeroAlpha); },
                     Opaque, 0});
    cases.push_back({"tga_32_v2_premultiplied", "tga", [] { return Tga({2, 32, 8, 0, 0, 4}, BgraPremultiplied); },
                     Straight, 2});
    return cases;
}

class Variant : public InTempFolder<::testing::TestWithParam<VariantCase>> {};

// Held in ARGB32 exactly when some pixel is not wholly opaque.
TEST_P(Variant, OpensAsItIsStored)
{
    const VariantCase& c = GetParam();
    const QString path = Path(QStringLiteral("variant.") + QLatin1String(c.suffix));
    WriteFile(path, c.file());
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    const QImage held = Held(c.shown);
    bool translucent = false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            translucent |= qAlpha(held.pixel(x, y)) < 255;
    EXPECT_EQ(opened.value.format(), translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    EXPECT_LE(MaxDifferenceWithAlpha(held, opened.value), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(BmpAndTga, Variant, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// stb_image would fill a run-length TGA cut short with black; it is refused instead.
class CutRunLengthTga : public InTempFolder<> {};

TEST_F(CutRunLengthTga, IsRefused)
{
    const QByteArray whole = Tga({10, 24, 0, 2, 0, -1}, Bgr);
    for (const qsizetype keep : {qsizetype(19), whole.size() / 2, whole.size() - 1}) {
        const QString path = Path(QStringLiteral("cut.tga"));
        WriteFile(path, whole.left(keep));
        const PictureResult opened = LoadPicture(path);
        EXPECT_FALSE(opened) << keep << " of " << whole.size();
        EXPECT_FALSE(opened.error.isEmpty());
    }
}

} // namespace
} // namespace tess::test

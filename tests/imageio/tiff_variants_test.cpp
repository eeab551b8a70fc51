// TIFF files in the variants scientific and photo programs write, made with libtiff:
// each opens as the picture its samples hold, at 16 bits when they have more than 8,
// with its alpha sample kept straight.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace tess::test {
namespace {

// The sizes also leave uneven ends elsewhere: 20 one-bit samples take two and a half bytes, and 18
// rows in strips of 5 leave a last strip of 3.
constexpr int kWidth = 20, kHeight = 18; // with 16 x 16 tiles, four of them, two partly used

// Planar and PlanarTiles store each sample in a plane of its own; the other two interleave the
// samples of a pixel.
enum class Layout { Strips, Planar, Tiles, PlanarTiles };

// One file to make and check. The name becomes part of the test's name, so it must be unique and
// use just letters, digits and underscores. `big` asks for BigTIFF, and of several pages the first
// is the one compared.
struct TiffCase {
    std::string name;
    int bits;
    int format; // SAMPLEFORMAT_UINT, _INT or _IEEEFP
    int photometric;
    int samples; // colours, plus one for an alpha sample
    Layout layout;
    int compression;
    bool big;
    int pages;
};

// GoogleTest finds this by the argument's namespace and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

// Each sample as a share of full scale, different per page so the first page is known.
double Share(int x, int y, int c, int page) { return ((x * 7 + y * 13 + c * 5 + page * 3) % 17) / 16.0; }

// The raw value a sample holds.
std::uint64_t Raw(const TiffCase& c, double share)
{
    // The highest value the bits can hold: 4095 for 12 bits, where a share of 0.5 is 2047.5 and is
    // stored as 2048.
    const double top = std::ldexp(1.0, c.bits) - 1;
    std::uint64_t v = std::uint64_t(std::llrint(share * top));
    // Flipping the top bit moves the range to signed values: at 16 bits a share of 0 becomes
    // 0x8000, which is -32768, and a share of 1 becomes 0x7FFF, which is 32767.
    if (c.format == SAMPLEFORMAT_INT)
        v ^= std::uint64_t(1) << (c.bits - 1); // the lowest value, most negative, is black
    return v;
}

// Samples packed as libtiff wants them: whole 16/32/64-bit words in the machine's
// order, anything else bit by bit from the high end.
void Put(std::vector<std::uint8_t>& out, std::uint64_t& bit, const TiffCase& c, double share)
{
    // Floats hold the share itself, unscaled. Samples of one file have the same width, so here
    // `bit` is at a byte boundary and the division is exact.
    if (c.format == SAMPLEFORMAT_IEEEFP) {
        const std::size_t at = bit / 8;
        if (c.bits == 32) {
            // Shares are sixteenths, which a 32-bit float holds exactly, so narrowing loses
            // nothing and Expected can use the double.
            const float f = float(share);
            std::memcpy(out.data() + at, &f, 4);
        } else {
            std::memcpy(out.data() + at, &share, 8);
        }
    } else if (c.bits == 16 || c.bits == 32) {
        const std::uint64_t v = Raw(c, share);
        if (c.bits == 16) {
            const std::uint16_t w = std::uint16_t(v);
            std::memcpy(out.data() + bit / 8, &w, 2);
        } else {
            const std::uint32_t w = std::uint32_t(v);
            std::memcpy(out.data() + bit / 8, &w, 4);
        }
    } else {
        const std::uint64_t v = Raw(c, share);
        // Bits are only ever set, so the buffer has to start at zero. At 12 bits the second sample
        // starts at bit 12, the middle of byte 1, with the mask 0x80 >> 4 = 0x08.
        for (int b = c.bits - 1; b >= 0; --b, ++bit)
            if (v >> b & 1)
                out[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
        // The loop has already moved `bit` past this sample; falling through would count it twice.
        return;
    }
    bit += std::uint64_t(c.bits);
}

// One row (or the part of it a tile holds) of one plane, or of all samples interleaved.
std::vector<std::uint8_t> Row(const TiffCase& c, int y, int x0, int count, int plane, int page)
{
    const bool planar = c.layout == Layout::Planar || c.layout == Layout::PlanarTiles;
    const int perPixel = planar ? 1 : c.samples;
    // Rounded up to whole bytes: 20 samples of 1 bit give (20 + 7) / 8 = 3. Each row starts on a
    // fresh byte, as TIFF requires.
    std::vector<std::uint8_t> out((std::size_t(count) * perPixel * c.bits + 7) / 8);
    std::uint64_t bit = 0;
    // A tile is written whole even where it hangs over the edge: the one at x = 16 covers 16 to
    // 31, but the picture ends at 19. Places outside the picture get a share of 0.
    for (int x = x0; x < x0 + count; ++x)
        for (int s = 0; s < perPixel; ++s)
            Put(out, bit, c, x < kWidth && y < kHeight ? Share(x, y, planar ? plane : s, page) : 0);
    return out;
}

// Writes the case to `path` with libtiff and returns the finished file's bytes. libtiff failures
// are recorded as test failures, not thrown.
QByteArray TiffFile(const QString& path, const TiffCase& c)
{
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), c.big ? "w8" : "w");
    EXPECT_NE(tiff, nullptr);
    const bool planar = c.layout == Layout::Planar || c.layout == Layout::PlanarTiles;
    const bool tiled = c.layout == Layout::Tiles || c.layout == Layout::PlanarTiles;
    // The tags are set again for each page because TIFFWriteDirectory finishes one directory and
    // starts an empty one. They must be in place before the page's first sample is written, as
    // libtiff lays out the data by them.
    for (int page = 0; page < c.pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, c.format);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
        const int colours = c.photometric == PHOTOMETRIC_RGB ? 3 : 1;
        if (c.samples > colours) {
            // Marks the sample after the colours as alpha that is not multiplied into them.
            // Without the tag a reader could not tell what the additional sample is.
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        // Interleaved files are written as a single plane numbered 0; separate ones go plane after
        // plane, with every sample, alpha included, getting its own.
        const int planes = planar ? c.samples : 1;
        if (tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
            for (int plane = 0; plane < planes; ++plane)
                for (int ty = 0; ty < kHeight; ty += 16)
                    for (int tx = 0; tx < kWidth; tx += 16) {
                        std::vector<std::uint8_t> tile;
                        for (int r = 0; r < 16; ++r) {
                            // Rows past the picture's last are asked for too: the lower tiles
                            // cover rows 16 to 31, and Row fills 18 and on with a share of 0.
                            const std::vector<std::uint8_t> row = Row(c, ty + r, tx, 16, plane, page);
                            tile.insert(tile.end(), row.begin(), row.end());
                        }
                        EXPECT_GE(TIFFWriteTile(tiff, tile.data(), tx, ty, 0, std::uint16_t(plane)), 0);
                    }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 5);
            for (int plane = 0; plane < planes; ++plane)
                for (int y = 0; y < kHeight; ++y) {
                    // Not const, since TIFFWriteScanline takes a plain pointer to void. Rows go in
                    // order from the top, which compressed strips need.
                    std::vector<std::uint8_t> row = Row(c, y, 0, kWidth, plane, page);
                    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, std::uint16_t(plane)), 1);
                }
        }
        TIFFWriteDirectory(tiff);
    }
    // Closing flushes what libtiff still holds, so the file may be read only after this.
    TIFFClose(tiff);
    return ReadFile(path);
}

// The first page's samples as the program holds them, in 16-bit units: integers of more
// than 8 bits scaled to 16 by round(v x 65535 / top), floats by round(v x 65535), those
// of 8 bits or fewer to 8 by round(v x 255 / top) (then x 257); min-is-white inverted.
QRgba64 Expected(const TiffCase& c, int x, int y)
{
    const int colours = c.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    // Says whether the picture is held at 16 bits a channel; it has to agree with the choice
    // HeldFormat makes.
    const bool wide = c.bits > 8 || c.format == SAMPLEFORMAT_IEEEFP;
    const double top = c.format == SAMPLEFORMAT_IEEEFP ? 1.0 : std::ldexp(1.0, c.bits) - 1;
    const auto level = [&](double share) {
        // Repeats the rounding that Raw did when the file was made, so the scaling starts from the
        // stored value. A share of 1/2 at 12 bits is stored as 2048 and becomes 32776; a share of
        // 1/16 at 4 bits is stored as 1, becomes 17 and then 4369. Signed samples need no step of
        // their own, as their lowest value is black.
        const double held = c.format == SAMPLEFORMAT_IEEEFP ? share : double(std::llrint(share * top));
        return wide ? quint16(std::lrint(held * 65535 / top)) : quint16(std::lrint(held * 255 / top) * 257);
    };
    quint16 v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = level(Share(x, y, colours == 3 ? i : 0, 0));
        // Turned round after scaling, so a stored 0 comes out as 65535. Alpha is worked out
        // separately and is not inverted.
        if (c.photometric == PHOTOMETRIC_MINISWHITE)
            v[i] = quint16(65535 - v[i]);
    }
    // The alpha sample follows the colours, so its index is their number: 1 for grey, 3 for RGB.
    const quint16 a = c.samples > colours ? level(Share(x, y, colours, 0)) : 65535;
    return qRgba64(v[0], v[1], v[2], a);
}

// Grey of 8 bits or fewer is held as RGB32, and deeper grey as Grayscale16. Grey with alpha shares
// the RGBA formats, so grey_alpha_16 is expected as RGBA64.
QImage::Format HeldFormat(const TiffCase& c)
{
    const int colours = c.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const bool alpha = c.samples > colours;
    if (c.bits <= 8 && c.format != SAMPLEFORMAT_IEEEFP)
        return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return alpha ? QImage::Format_RGBA64 : colours == 1 ? QImage::Format_Grayscale16 : QImage::Format_RGBX64;
}

// A photometric of RGB with 4 samples, or grey with 2, is what makes a case one with alpha.
// Combinations have to be ones libtiff can write: the fax coding, for one, takes just 1-bit
// samples.
const TiffCase kCases[] = {
    {"rgb_16", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"rgb_16_planar", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Planar, COMPRESSION_LZW, false, 1},
    {"rgb_16_tiled_deflate", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Tiles, COMPRESSION_ADOBE_DEFLATE,
     false, 1},
    {"rgb_16_bigtiff", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Strips, COMPRESSION_NONE, true, 1},
    {"rgba_16_planar_tiles", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 4, Layout::PlanarTiles, COMPRESSION_LZW, false, 1},
    {"grey_12_lzw", 12, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips, COMPRESSION_LZW, false, 1},
    {"grey_12_tiled", 12, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, Layout::Tiles, COMPRESSION_NONE, false, 1},
    {"grey_10_min_is_white", 10, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISWHITE, 1, Layout::Strips, COMPRESSION_NONE,
     false, 1},
    {"grey_32", 32, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"grey_signed_16", 16, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"grey_alpha_16", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 2, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"grey_float_32", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"grey_float_64_bigtiff", 64, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips,
     COMPRESSION_ADOBE_DEFLATE, true, 1},
    {"rgb_float_32_planar", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_RGB, 3, Layout::Planar, COMPRESSION_NONE, false, 1},
    {"rgba_8", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 4, Layout::Strips, COMPRESSION_LZW, false, 1},
    {"rgba_8_planar", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 4, Layout::Planar, COMPRESSION_NONE, false, 1},
    {"grey_alpha_8", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 2, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"rgb_8_planar_tiles", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::PlanarTiles, COMPRESSION_PACKBITS, false, 1},
    {"grey_4", 4, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, Layout::Strips, COMPRESSION_NONE, false, 1},
    {"grey_1_fax", 1, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISWHITE, 1, Layout::Strips, COMPRESSION_CCITTFAX4, false, 1},
    {"rgb_8_three_pages", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Strips, COMPRESSION_LZW, false, 3},
    {"rgb_16_two_pages_bigtiff", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 3, Layout::Tiles, COMPRESSION_LZW, true, 2},
};

// The temporary folder belongs to the fixture, so each case has its own and the fixed file names
// do not collide.
class TiffVariant : public InTempFolder<::testing::TestWithParam<TiffCase>> {};

TEST_P(TiffVariant, OpensAsItsSamplesSay)
{
    const TiffCase& c = GetParam();
    const QString made = Path(QStringLiteral("made.tif"));
    const QByteArray file = TiffFile(made, c);
    const QString path = Path(QStringLiteral("variant.tif"));
    WriteFile(path, file);
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    // Format and size are asserted, not just expected, because the loop reads pixels by the known
    // size and its values depend on the format.
    ASSERT_EQ(opened.value.format(), HeldFormat(c));
    ASSERT_EQ(opened.value.size(), QSize(kWidth, kHeight));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // pixelColor widens an 8-bit level by 257, which is why Expected multiplies by it;
            // both sides are then in 16-bit units and must match exactly.
            const QRgba64 e = Expected(c, x, y), got = opened.value.pixelColor(x, y).rgba64();
            // The colour of a fully transparent pixel is not compared, since it cannot be seen.
            const bool same = got.alpha() == e.alpha() &&
                              (e.alpha() == 0 || (got.red() == e.red() && got.green() == e.green() && got.blue() == e.blue()));
            // Every mismatch is counted but only the first three are described, so a picture that
            // is wrong throughout does not flood the log; the total is checked after the loop.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << got.red() << " " << got.green() << " " << got.blue()
                              << " " << got.alpha() << " for " << e.red() << " " << e.green() << " " << e.blue() << " "
                              << e.alpha();
        }
    EXPECT_EQ(wrong, 0);
}

// Names each test after its case, as in Samples/TiffVariant.OpensAsItsSamplesSay/rgb_16, so a
// single variant can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Samples, TiffVariant, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tess::test

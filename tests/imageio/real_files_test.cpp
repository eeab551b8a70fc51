// Real files other programs made (tests/imageio/real, README there): each opens at its
// exact size, with every pixel within a stated tolerance of a reference rendering read
// by Qt's PNG, JPEG or PNM reader, alpha included (colours premultiplied by it). A
// reference is the file's own package's rendering where it ships one, otherwise an
// independent decoder's (references.py). PNGs of 16 bits or with transparency are
// compared sample by sample with libpng's own reading. Drawings are compared as
// drawings: the reference scaled to the picture's size, few pixels far apart. Valid
// files no maintained reader takes, and the malformed ones, fail with a reason.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace tess::test {
namespace {

QString RealPath(const char* name) { return QDir(QStringLiteral(REAL_PICTURES_DIR)).filePath(QLatin1String(name)); }

QImage Reference(const char* name) { return QImage(RealPath(name)); }

// A drawing's reference as the program shows drawings: on white paper.
QImage OnWhite(const QImage& reference)
{
    QImage out(reference.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, reference);
    return out;
}

// The largest difference of any channel, alpha included, of the colours premultiplied by
// alpha: what shows over any background. For opaque pictures, the plain difference.
int MaxVisibleDifference(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size())
        return 1000;
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < e.height(); ++y)
        for (int x = 0; x < e.width(); ++x) {
            const QRgb p = e.pixel(x, y), q = a.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

struct RealCase {
    const char* file;
    const char* reference;
    int tolerance; // 8-bit levels
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

// Tolerances above 0, and why:
//  1  bmpsuite's references give 5-bit channels as v·255/31 rounded, where the
//     program widens them by bit replication; its 8-bit palette picture is one level
//     off the file's own palette in a few entries.
//  1  GdkPixbuf's reference widens 5-bit TGA channels the same way.
//  1  Pillow makes 16-bit RGB samples 8-bit by v >> 8, the program by round(v / 257);
//     the same for a mask wider than 8 bits, whose top 8 bits the program keeps.
//  1  Pillow converts CMYK to RGB in 8-bit steps.
//  3  Pillow takes premultiplied 16-bit samples to 8 bits before it divides by alpha.
//  4  Pillow converts through a profile's lookup tables in 8 bits, the program in 16.
const RealCase kCases[] = {
    // GdkPixbuf (gdk-pixbuf-tests): TGA in every origin, depth, colour map and RLE; GIF.
    {"gdk-pixbuf/gtk-logo-16bpp-bottom-right.tga", "gdk-pixbuf/gtk-logo-16bpp-bottom-right.tga.ref.png", 1},
    {"gdk-pixbuf/gtk-logo-24bpp-top-right.tga", "gdk-pixbuf/gtk-logo-24bpp-top-right.tga.ref.png", 0},
    {"gdk-pixbuf/gtk-logo-32bpp-bottom-left.tga", "gdk-pixbuf/gtk-logo-32bpp-bottom-left.tga.ref.png", 0},
    {"gdk-pixbuf/gtk-logo-rle-32bpp-top-right.tga", "gdk-pixbuf/gtk-logo-rle-32bpp-top-right.tga.ref.png", 0},
    {"gdk-pixbuf/gtk-logo-gray-16bpp-top-left.tga", "gdk-pixbuf/gtk-logo-gray-16bpp-top-left.tga.ref.png", 0},
    {"gdk-pixbuf/gtk-logo-gray-rle-8bpp-bottom-right.tga", "gdk-pixbuf/gtk-logo-gray-rle-8bpp-bottom-right.tga.ref.png",
     0},
    {"gdk-pixbuf/gtk-logo-cmap-rle-8bpp-bottom-left.tga", "gdk-pixbuf/gtk-logo-cmap-rle-8bpp-bottom-left.tga.ref.png",
     0},
    {"gdk-pixbuf/gtk-logo-cmap-8bpp-top-right.tga", "gdk-pixbuf/gtk-logo-cmap-8bpp-top-right.tga.ref.png", 0},
    {"gdk-pixbuf/animation.gif", "gdk-pixbuf/animation.0.png", 0},
    {"gdk-pixbuf/interlace.gif", "gdk-pixbuf/all-reds.png", 0},
    // bmpsuite, with its own references: every header, depth, compression and layout.
    {"bmpsuite/pal1.bmp", "bmpsuite/pal1.ref.png", 0},
    {"bmpsuite/pal1bg.bmp", "bmpsuite/pal1bg.ref.png", 0},
    {"bmpsuite/pal1p1.bmp", "bmpsuite/pal1p1.ref.png", 0},
    {"bmpsuite/pal4.bmp", "bmpsuite/pal4.ref.png", 0},
    {"bmpsuite/pal4rle.bmp", "bmpsuite/pal4.ref.png", 0},
    {"bmpsuite/pal4rletrns.bmp", "bmpsuite/pal4rletrns-0.ref.png", 0},
    {"bmpsuite/pal8.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8-0.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8rle.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8rletrns.bmp", "bmpsuite/pal8rletrns-0.ref.png", 0},
    {"bmpsuite/pal8topdown.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8offs.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8oversizepal.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8os2.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8os2sp.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8os2v2.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8os2v2-16.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8v4.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8v5.bmp", "bmpsuite/pal8.ref.png", 1},
    {"bmpsuite/pal8w124.bmp", "bmpsuite/pal8w124.ref.png", 1},
    {"bmpsuite/pal8nonsquare.bmp", "bmpsuite/pal8nonsquare-e.ref.png", 1},
    {"bmpsuite/rgb16.bmp", "bmpsuite/rgb16.ref.png", 1},
    {"bmpsuite/rgb16-565.bmp", "bmpsuite/rgb16-565.ref.png", 1},
    {"bmpsuite/rgb16-565pal.bmp", "bmpsuite/rgb16-565.ref.png", 1},
    {"bmpsuite/rgb16-231.bmp", "bmpsuite/rgb16-231.ref.png", 0},
    {"bmpsuite/rgba16-4444.bmp", "bmpsuite/rgba16-4444.ref.png", 0},
    {"bmpsuite/rgb24.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb24pal.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb24largepal.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb24png.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb24jpeg.bmp", "bmpsuite/rgb24.ref.jpg", 0},
    {"bmpsuite/rgb32.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb32bf.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb32fakealpha.bmp", "bmpsuite/rgb24.ref.png", 0},
    {"bmpsuite/rgb32-111110.bmp", "bmpsuite/rgb24.ref.png", 1},
    {"bmpsuite/rgba32.bmp", "bmpsuite/rgba32.ref.png", 0},
    {"bmpsuite/rgba32abf.bmp", "bmpsuite/rgba32.ref.png", 0},
    // PngSuite: every colour type and depth, interlaced, with transparent colours.
    {"pngsuite/ftbbn0g01.png", "pngsuite/ftbbn0g01.png.ref.png", 0},
    {"pngsuite/ibasn0g08.png", "pngsuite/ibasn0g08.png.ref.png", 0},
    {"pngsuite/ibasn0g16.png", "pngsuite/ibasn0g16.png.ref.png", 0},
    {"pngsuite/ibasn2c08.png", "pngsuite/ibasn2c08.png.ref.png", 0},
    {"pngsuite/ibasn2c16.png", "pngsuite/ibasn2c16.png.ref.png", 1},
    {"pngsuite/ibasn3p08.png", "pngsuite/ibasn3p08.png.ref.png", 0},
    {"pngsuite/ibasn4a08.png", "pngsuite/ibasn4a08.png.ref.png", 0},
    {"pngsuite/ibasn4a16.png", "pngsuite/ibasn4a16.png.ref.png", 1},
    {"pngsuite/ibasn6a08.png", "pngsuite/ibasn6a08.png.ref.png", 0},
    {"pngsuite/ibasn6a16.png", "pngsuite/ibasn6a16.png.ref.png", 1},
    {"pngsuite/iftbbn2c16.png", "pngsuite/iftbbn2c16.png.ref.png", 0},
    {"pngsuite/iftbwn0g16.png", "pngsuite/iftbwn0g16.png.ref.png", 0},
    {"pngsuite/iftp1n3p08.png", "pngsuite/iftp1n3p08.png.ref.png", 0},
    // libtiff's test pictures, two with the PNM files its tools made of them.
    {"libtiff/minisblack-1c-8b.tiff", "libtiff/minisblack-1c-8b.pgm", 0},
    {"libtiff/miniswhite-1c-1b.tiff", "libtiff/miniswhite-1c-1b.pbm", 0},
    {"libtiff/palette-1c-4b.tiff", "libtiff/palette-1c-4b.tiff.ref.png", 0},
    {"libtiff/quad-tile.jpg.tiff", "libtiff/quad-tile.jpg.tiff.ref.png", 0},
    {"libtiff/testfax4.tiff", "libtiff/testfax4.tiff.ref.png", 0},
    {"libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff",
     "libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff.ref.png", 0},
    // libjpeg-turbo's: baseline, progressive and arithmetic-coded.
    {"libjpeg-turbo/testorig.jpg", "libjpeg-turbo/testorig.jpg.ref.png", 0},
    {"libjpeg-turbo/testimgint.jpg", "libjpeg-turbo/testimgint.jpg.ref.png", 0},
    {"libjpeg-turbo/testimgari.jpg", "libjpeg-turbo/testimgari.jpg.ref.png", 0},
    // Pillow's: orientation, CMYK, ICC (one made of lookup tables), BigTIFF, wide and planar TIFF, DIB, PCX, GIF,
    // and GIMP's TGAs with their references.
    {"pillow/hopper_orientation_3.jpg", "pillow/hopper_orientation_3.jpg.ref.png", 0},
    {"pillow/hopper_orientation_6.jpg", "pillow/hopper_orientation_6.jpg.ref.png", 0},
    {"pillow/hopper_orientation_8.jpg", "pillow/hopper_orientation_8.jpg.ref.png", 0},
    {"pillow/hopper_gray.jpg", "pillow/hopper_gray.jpg.ref.png", 0},
    {"pillow/pil_sample_cmyk.jpg", "pillow/pil_sample_cmyk.jpg.ref.png", 1},
    {"pillow/icc_profile_big.jpg", "pillow/icc_profile_big.jpg.ref.png", 4},
    {"pillow/g4_orientation_6.tif", "pillow/g4_orientation_6.tif.ref.png", 0},
    {"pillow/hopper_bigtiff.tif", "pillow/hopper_bigtiff.tif.ref.png", 0},
    {"pillow/hopper.iccprofile.tif", "pillow/hopper.iccprofile.tif.ref.png", 0},
    {"pillow/tiff_16bit_RGB.tiff", "pillow/tiff_16bit_RGB.tiff.ref.png", 1},
    {"pillow/tiff_tiled_planar_16bit_RGBa.tiff", "pillow/tiff_tiled_planar_16bit_RGBa.tiff.ref.png", 3},
    {"pillow/tiff_strip_cmyk_jpeg.tif", "pillow/tiff_strip_cmyk_jpeg.tif.ref.png", 1},
    {"pillow/12bit.cropped.tif", "pillow/12bit.cropped.tif.ref.png", 0},
    {"pillow/multipage.tiff", "pillow/multipage.tiff.ref.png", 0},
    {"pillow/clipboard.dib", "pillow/clipboard.dib.ref.png", 0},
    {"pillow/odd_stride.pcx", "pillow/odd_stride.pcx.ref.png", 0},
    {"pillow/pil184.pcx", "pillow/pil184.pcx.ref.png", 0},
    {"pillow/transparent.gif", "pillow/transparent.gif.ref.png", 0},
    {"pillow/dispose_bgnd.gif", "pillow/dispose_bgnd.gif.ref.png", 0},
    {"pillow/text_mono.gif", "pillow/text_mono.gif.ref.png", 0},
    {"pillow/200x32_l_bl_raw.tga", "pillow/200x32_l.ref.png", 0},
    {"pillow/200x32_la_bl_rle.tga", "pillow/200x32_la.ref.png", 0},
    {"pillow/200x32_p_tl_raw.tga", "pillow/200x32_p.ref.png", 0},
    {"pillow/200x32_rgba_tl_rle.tga", "pillow/200x32_rgba.ref.png", 0},
    // Made here with Pillow: a CMYK JPEG through a print profile, turned by EXIF.
    {"made/hopper_fogra39_cmyk.jpg", "made/hopper_fogra39_cmyk.jpg.ref.png", 0},
    // A camera's photo turned by EXIF, its APP1 block with a thumbnail; and the same with
    // an XMP block first, whose orientation Qt's reader misses.
    {"goexif/has-lens-info.jpg", "goexif/has-lens-info.jpg.ref.png", 0},
    {"made/has-lens-info_xmp_first.jpg", "made/has-lens-info_xmp_first.jpg.ref.png", 0},
    // Cameras' photos: a Nikon D2H's through an editor (JFIF, EXIF, Photoshop and XMP
    // blocks), a Pentax K-3 II's; and EXIF blocks ahead of JFIF ones, transposed and
    // turned.
    {"goexif/sample1.jpg", "goexif/sample1.jpg.ref.png", 0},
    {"gowebp/source.jpg", "gowebp/source.jpg.ref.png", 0},
    {"goexif/f5-exif.jpg", "goexif/f5-exif.jpg.ref.png", 0},
    {"goexif/f6-exif.jpg", "goexif/f6-exif.jpg.ref.png", 0},
    // WebP: lossy grey, and lossless with soft transparency.
    {"gowebp/bw-gopher-bw.webp", "gowebp/bw-gopher-bw.webp.ref.png", 0},
    {"gowebp/fuzzy-cirlcle-transparent-32.webp", "gowebp/fuzzy-cirlcle-transparent-32.webp.ref.png", 0},
    // AVIF, lossless, as avifenc wrote it from the PNG beside it.
    {"made/gradient_lossless.avif", "made/gradient_lossless.avif.ref.png", 0},
};

std::string CaseName(const char* file)
{
    std::string name = file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

TEST(RealFilesAreWhole, EveryFileHasItsReference)
{
    for (const RealCase& c : kCases) {
        EXPECT_TRUE(QFile::exists(RealPath(c.file))) << c.file;
        EXPECT_FALSE(QImage(RealPath(c.reference)).isNull()) << c.reference;
    }
}

class RealFile : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealFile, OpensAsItsReferenceShowsIt)
{
    const RealCase& c = GetParam();
    const PictureResult opened = LoadPicture(RealPath(c.file));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    const QImage expected = Reference(c.reference);
    ASSERT_EQ(opened.value.size(), expected.size());
    EXPECT_LE(MaxVisibleDifference(expected, opened.value), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseName(info.param.file); });

// A PNG as libpng reads it, every kind made 16-bit RGBA (8-bit samples as v x 257,
// a transparent colour or palette entry as alpha), in the machine's byte order.
std::vector<quint16> LibpngSamples(const QString& path, int& width, int& height)
{
    std::vector<quint16> samples;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(QFile::encodeName(path).constData(), "rb"),
                                                             std::fclose);
    if (!file)
        return samples;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    samples.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        rows.push_back(reinterpret_cast<png_bytep>(samples.data() + std::size_t(y) * std::size_t(width) * 4));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return samples;
}

struct DeepCase {
    const char* file;
    QImage::Format held;
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.file; }

// PngSuite's 16-bit and transparent files: 16-bit grey, colour, grey and colour with
// alpha, a transparent colour at 16 and 1 bits, and a palette with transparent entries.
const DeepCase kDeep[] = {
    {"pngsuite/ibasn0g16.png", QImage::Format_Grayscale16},
    {"pngsuite/ibasn2c16.png", QImage::Format_RGBX64},
    {"pngsuite/ibasn4a16.png", QImage::Format_RGBA64},
    {"pngsuite/ibasn6a16.png", QImage::Format_RGBA64},
    {"pngsuite/iftbbn2c16.png", QImage::Format_RGBA64},
    {"pngsuite/iftbwn0g16.png", QImage::Format_RGBA64},
    {"pngsuite/ibasn4a08.png", QImage::Format_ARGB32},
    {"pngsuite/ibasn6a08.png", QImage::Format_ARGB32},
    {"pngsuite/ftbbn0g01.png", QImage::Format_ARGB32},
    {"pngsuite/iftp1n3p08.png", QImage::Format_ARGB32},
    {"pngsuite/ibasn2c08.png", QImage::Format_RGB32},
};

class DeepRealFile : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepRealFile, KeepsEveryStoredSample)
{
    const DeepCase& c = GetParam();
    int width = 0, height = 0;
    const std::vector<quint16> expected = LibpngSamples(RealPath(c.file), width, height);
    ASSERT_FALSE(expected.empty());
    const PictureResult opened = LoadPicture(RealPath(c.file));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.format(), c.held);
    ASSERT_EQ(opened.value.size(), QSize(width, height));
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const quint16* e = expected.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            const QRgba64 got = opened.value.pixelColor(x, y).rgba64();
            const bool same = got.alpha() == e[3] &&
                              (e[3] == 0 || (got.red() == e[0] && got.green() == e[1] && got.blue() == e[2]));
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << got.red() << " " << got.green() << " " << got.blue()
                              << " " << got.alpha() << " for " << e[0] << " " << e[1] << " " << e[2] << " " << e[3];
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, DeepRealFile, ::testing::ValuesIn(kDeep),
                         [](const auto& info) { return CaseName(info.param.file); });

// Real 16-bit and transparent files of the other formats are held as such.
struct HeldCase {
    const char* file;
    QImage::Format held;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.file; }

class HeldRealFile : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldRealFile, InTheFormatForItsDepthAndAlpha)
{
    const PictureResult opened = LoadPicture(RealPath(GetParam().file));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Samples, HeldRealFile,
                         ::testing::Values(HeldCase{"pillow/tiff_16bit_RGB.tiff", QImage::Format_RGBX64},
                                           HeldCase{"pillow/tiff_tiled_planar_16bit_RGBa.tiff", QImage::Format_RGBA64},
                                           HeldCase{"pillow/200x32_rgba_tl_rle.tga", QImage::Format_ARGB32},
                                           HeldCase{"pillow/200x32_la_bl_rle.tga", QImage::Format_ARGB32},
                                           HeldCase{"pillow/transparent.gif", QImage::Format_ARGB32},
                                           HeldCase{"bmpsuite/rgba32.bmp", QImage::Format_ARGB32},
                                           HeldCase{"pillow/hopper_bigtiff.tif", QImage::Format_RGB32}),
                         [](const auto& info) { return CaseName(info.param.file); });

// A drawing rendered by another program differs in its edges (smoothing, line ends,
// font hinting) and its size may be another resolution's; what must hold is that every
// element is there, in its place, in its colour.
struct DrawnCase {
    const char* file;
    const char* reference;
    QSize size;          // the frame at 96 dpi
    double farPercent;   // pixels more than 64 levels apart in a channel, at most
};

void PrintTo(const DrawnCase& c, std::ostream* out) { *out << c.file; }

// Pillow's references come from the system's own metafile player (the WMF at 144 dpi,
// so its scaled edges differ most); the others are Inkscape 1.2's renderings, which
// draw a one-pixel outline round the EMFs' filled shapes that libemf2svg leaves out,
// and take the WMF one pixel smaller each way.
const DrawnCase kDrawn[] = {
    {"pillow/drawing.emf", "pillow/drawing_emf_ref.png", {110, 110}, 1.0},
    {"pillow/drawing.wmf", "pillow/drawing_wmf_ref_144.png", {110, 110}, 5.0},
    {"libuemf/test_mm_twips_ref.emf", "libuemf/test_mm_twips_ref.emf.ref.png", {1123, 794}, 1.0},
    {"libuemf/test_mm_isotropic_ref.emf", "libuemf/test_mm_isotropic_ref.emf.ref.png", {1123, 794}, 1.0},
    {"libreoffice/fish.wmf", "libreoffice/fish.wmf.ref.png", {289, 212}, 4.0},
    {"libemf2svg/test-183.emf", "libemf2svg/test-183.emf.ref.png", {1279, 721}, 1.0},
};

double FarPercent(const QImage& expected, const QImage& actual)
{
    qint64 far = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
            far += std::abs(qRed(e) - qRed(a)) > 64 || std::abs(qGreen(e) - qGreen(a)) > 64 ||
                   std::abs(qBlue(e) - qBlue(a)) > 64;
        }
    return 100.0 * double(far) / (double(expected.width()) * expected.height());
}

class DrawnFile : public ::testing::TestWithParam<DrawnCase> {};

TEST_P(DrawnFile, DrawsWhatItsReferenceShows)
{
    const DrawnCase& c = GetParam();
    const PictureResult opened = LoadPicture(RealPath(c.file));
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(opened.value.size(), c.size);
    const QImage expected =
        OnWhite(Reference(c.reference)).scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(FarPercent(expected, opened.value), c.farPercent);
}

INSTANTIATE_TEST_SUITE_P(Samples, DrawnFile, ::testing::ValuesIn(kDrawn),
                         [](const auto& info) { return CaseName(info.param.file); });

// The CMYK JPEG with its print profile goes through libjpeg and LittleCMS; a fatal
// libjpeg error there (a marker it does not know, ahead of the first scan) is a refusal
// with libjpeg's words, not a crash.
TEST(DamagedRealFile, CmykJpegWithAnUnknownMarkerIsRefused)
{
    QFile file(RealPath("made/hopper_fogra39_cmyk.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The frame header's marker, then the first Huffman table's, which follows it.
    const qsizetype frame = bytes.indexOf(QByteArrayView("\xFF\xC0\x00\x14", 4));
    ASSERT_GT(frame, 0);
    const qsizetype huffmanTable = bytes.indexOf(QByteArrayView("\xFF\xC4", 2), frame);
    ASSERT_GT(huffmanTable, 0);
    bytes[huffmanTable + 1] = char(0xF6);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.jpg"));
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
    damaged.close();
    const PictureResult opened = LoadPicture(path);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error.startsWith(QStringLiteral("The JPEG picture cannot be decoded: "))) << opened.error.toStdString();
}

TEST(UnreadableRealFile, TwelveBitJpegSaysWhy)
{
    EXPECT_EQ(LoadPicture(RealPath("libjpeg-turbo/testorig12.jpg")).error.toStdString(),
              "The JPEG picture has 12-bit samples; only 8-bit JPEGs can be opened.");
}

class RefusedRealFile : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedRealFile, FailsWithAReason)
{
    const PictureResult opened = LoadPicture(RealPath(GetParam()));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error.isEmpty());
}

// Valid files no maintained reader on the system takes: 2-bit BMP pixels (a Windows CE
// variant), 12-bit JPEG samples (the system's libjpeg reads 8-bit ones), and a WMF whose
// records libwmf cannot scan.
INSTANTIATE_TEST_SUITE_P(Unreadable, RefusedRealFile,
                         ::testing::Values("bmpsuite/pal2.bmp", "libjpeg-turbo/testorig12.jpg",
                                           "libuemf/test_libuemf_ref.wmf"),
                         [](const auto& info) { return CaseName(info.param); });

INSTANTIATE_TEST_SUITE_P(Malformed, RefusedRealFile,
                         ::testing::Values("malformed/colormap-image-without-colormap.tga", "malformed/overflow.tga",
                                           "malformed/DoS.tga", "malformed/bug776694.bmp", "malformed/invalid.1.bmp",
                                           "malformed/bug780269.tif", "malformed/bug784903-overflow-dimensions.tiff",
                                           "malformed/CVE-2017-2862.jpg", "malformed/invalid.1.gif",
                                           "malformed/invalid.1.png",
                                           // its image data stops short; GdkPixbuf shows what there is
                                           "malformed/bug696331.png", "malformed/bmpsuite-badbitcount.bmp",
                                           "malformed/bmpsuite-badheadersize.bmp", "malformed/bmpsuite-badplanes.bmp",
                                           "malformed/bmpsuite-badwidth.bmp", "malformed/bmpsuite-reallybig.bmp",
                                           "malformed/bmpsuite-rletopdown.bmp", "malformed/bmpsuite-shortfile.bmp"),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
} // namespace tess::test

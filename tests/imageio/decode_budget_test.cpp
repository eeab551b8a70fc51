// The memory a decode will take is told from the header alone, from the declared size,
// the depth and the channels, and a picture the memory there is cannot hold is refused
// before it is decoded. A file's bytes are read only when they fit beside the decode.
#include "imageio/available_memory.h"
#include "imageio/decode_budget.h"
#include "imageio/picture_codec.h"
#include "address_space.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace tess::test {
namespace {

// A ZSoft header declaring width x height 8-bit pixels and holding none of them.
QByteArray PcxDeclaring(quint16 width, quint16 height)
{
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    const auto put16 = [&pcx](int at, quint16 value) {
        pcx[at] = char(value & 0xFF);
        pcx[at + 1] = char(value >> 8);
    };
    put16(8, quint16(width - 1));
    put16(10, quint16(height - 1));
    pcx[65] = 1;
    put16(66, width);
    return pcx;
}

// A run-length TGA header declaring 20000 x 20000 24-bit pixels.
QByteArray HugeTga()
{
    QByteArray tga(18, '\0');
    tga[2] = 10;
    tga[12] = tga[14] = char(0x20);
    tga[13] = tga[15] = char(0x4E);
    tga[16] = 24;
    return tga + QByteArray::fromHex("ff102030");
}

// A BMP header declaring 20000 x 10000 pixels of `bits`, with `compression`.
QByteArray BmpDeclaring(quint16 bits, quint32 compression)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    const auto put32 = [&bmp](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char(value >> (8 * i) & 0xFF);
    };
    put32(10, 54 + 4 * 256);
    put32(14, 40);
    put32(18, 20000);
    put32(22, 10000);
    bmp[26] = 1;
    bmp[28] = char(bits);
    put32(30, compression);
    return bmp;
}

// A JPEG's markers up to its first scan, declaring width x height with one component
// for each sampling byte (h << 4 | v), progressive (SOF2) or sequential (SOF0); the
// first scan holds the first `scanComponents` of them.
QByteArray JpegDeclaring(quint16 width, quint16 height, bool progressive, const QByteArray& sampling,
                         int scanComponents)
{
    const auto u16 = [](int value) { return QByteArray(1, char(value >> 8)) + char(value & 0xFF); };
    QByteArray frame = QByteArray(1, 8) + u16(height) + u16(width) + char(sampling.size());
    for (int i = 0; i < sampling.size(); ++i)
        frame += QByteArray(1, char(i + 1)) + sampling[i] + char(0);
    QByteArray scan(1, char(scanComponents));
    for (int i = 0; i < scanComponents; ++i)
        scan += QByteArray(1, char(i + 1)) + char(0);
    scan += QByteArray::fromHex(progressive ? "000000" : "003f00");
    return QByteArray::fromHex("ffd8") + (progressive ? QByteArray::fromHex("ffc2") : QByteArray::fromHex("ffc0")) +
           u16(frame.size() + 2) + frame + QByteArray::fromHex("ffda") + u16(scan.size() + 2) + scan +
           QByteArray::fromHex("ffd9");
}

struct BudgetCase {
    const char* name;
    QByteArray (*file)();
    const char* suffix;
    std::uint64_t peak; // declared pixels x (the decoder's bytes a pixel + 4 for RGB32)
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const BudgetCase kBudgetCases[] = {
    // Qt decodes 16-bit RGBA to 8 bytes a pixel, 8-bit RGB to 4; the program holds 16-bit
    // colour in 8 bytes a pixel, 16-bit grey in 2, 8-bit pictures in 4.
    {"png_16_bit_rgba", [] { return PngDeclaring(23170, 23170, 16, 6); }, "png", 23170ull * 23170 * 16},
    {"png_16_bit_rgb", [] { return PngDeclaring(23170, 23170, 16, 2); }, "png", 23170ull * 23170 * 16},
    {"png_16_bit_grey", [] { return PngDeclaring(23170, 23170, 16, 0); }, "png", 23170ull * 23170 * 4},
    {"png_8_bit_rgb", [] { return PngDeclaring(23170, 23170); }, "png", 23170ull * 23170 * 8},
    {"png_8_bit_grey", [] { return PngDeclaring(20000, 10000, 8, 0); }, "png", 20000ull * 10000 * 5},
    // GraphicsMagick keeps 8 bytes a pixel at any depth.
    {"pcx", [] { return PcxDeclaring(10000, 9000); }, "pcx", 10000ull * 9000 * 12},
    {"tga", HugeTga, "tga", 20000ull * 20000 * 12},
    // stb_image decodes a BMP to 4 bytes a pixel; run-length BMPs are GraphicsMagick's.
    {"bmp", [] { return BmpDeclaring(24, 0); }, "bmp", 20000ull * 10000 * 8},
    {"bmp_run_length", [] { return BmpDeclaring(8, 1); }, "bmp", 20000ull * 10000 * 12},
    // libjpeg keeps all coefficients (2 bytes each, 64 a block) of a picture in several
    // scans: blocks per component are ceil(side x factor / (8 x largest factor)),
    // rounded up to the factor. Qt decodes grey to 1 byte a pixel, colour to 4.
    {"jpeg_progressive_grey", [] { return JpegDeclaring(20000, 20000, true, "\x11", 1); }, "jpg",
     20000ull * 20000 * 5 + 2500ull * 2500 * 128},
    {"jpeg_progressive_420", [] { return JpegDeclaring(20000, 15000, true, "\x22\x11\x11", 3); }, "jpg",
     20000ull * 15000 * 8 + (2500ull * 1876 + 2 * 1250ull * 938) * 128},
    {"jpeg_sequential_scan_per_component", [] { return JpegDeclaring(8000, 6000, false, "\x11\x11\x11", 1); },
     "jpg", 8000ull * 6000 * 8 + 3 * 1000ull * 750 * 128},
    {"jpeg_baseline_one_scan", [] { return JpegDeclaring(8000, 6000, false, "\x22\x11\x11", 3); }, "jpg",
     8000ull * 6000 * 8},
    // libwebp decodes into the held picture, 4 bytes a pixel, beside the 4 a held copy may take.
    {"webp", [] { return WebpDeclaring(10000, 8000); }, "webp", 10000ull * 8000 * 8},
    // The OpenEXR reader decodes into the held float picture itself, 16 bytes a pixel.
    {"exr", [] { return ExrDeclaring(9999, 7999); }, "exr", 10000ull * 8000 * 16},
    // JPEG XL and AVIF: GraphicsMagick's 8 bytes a pixel, and a held copy of 8.
    {"jxl", [] { return ReadFile(QStringLiteral(REAL_PICTURES_DIR "/made/flat_8192x6144.jxl")); }, "jxl",
     8192ull * 6144 * 16},
    {"avif", [] { return ReadFile(QStringLiteral(REAL_PICTURES_DIR "/made/flat_8192x6144.avif")); }, "avif",
     8192ull * 6144 * 16},
    // A metafile is drawn into an ARGB32 picture at its frame's size.
    {"emf", [] { return BoxesEmf(3000, 2000, {}); }, "emf", 3000ull * 2000 * 8},
};

class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, RefusesJustBelowThePeakAndPassesAtIt)
{
    const BudgetCase& c = GetParam();
    const QByteArray bytes = c.file();
    const QString suffix = QLatin1String(c.suffix);
    const QString refusal = DecodeMemoryRefusal(bytes, suffix, c.peak - 1);
    EXPECT_TRUE(refusal.contains(QStringLiteral("not enough memory"))) << refusal.toStdString();
    EXPECT_EQ(DecodeMemoryRefusal(bytes, suffix, c.peak).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, Budget, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The room under a control group's limit, at every level of the process's path, in
// either version; a fake tree of the files the kernel shows.
class ControlGroups : public InTempFolder<> {
protected:
    void Put(const QString& file, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(file)).path()));
        WriteFile(Path(file), text + '\n');
    }
};

TEST_F(ControlGroups, EveryLevelOfEitherVersionCounts)
{
    constexpr std::uint64_t kMiB = 1 << 20;
    // Version 2: the slice above the process's own group holds the limit.
    Put(QStringLiteral("memory.current"), QByteArray::number(9000 * kMiB)); // the root has no memory.max
    Put(QStringLiteral("user.slice/memory.max"), QByteArray::number(1024 * kMiB));
    Put(QStringLiteral("user.slice/memory.current"), QByteArray::number(600 * kMiB));
    Put(QStringLiteral("user.slice/app.scope/memory.max"), "max");
    Put(QStringLiteral("user.slice/app.scope/memory.current"), QByteArray::number(100 * kMiB));
    EXPECT_EQ(ControlGroupRoom(Folder(), "0::/user.slice/app.scope\n"), 424 * kMiB);

    // Version 1 beside it: the memory controller's own tree, its lowest level tighter.
    Put(QStringLiteral("memory/memory.limit_in_bytes"), "9223372036854771712");
    Put(QStringLiteral("memory/memory.usage_in_bytes"), QByteArray::number(100 * kMiB));
    Put(QStringLiteral("memory/jobs/memory.limit_in_bytes"), "9223372036854771712");
    Put(QStringLiteral("memory/jobs/memory.usage_in_bytes"), QByteArray::number(500 * kMiB));
    Put(QStringLiteral("memory/jobs/one/memory.limit_in_bytes"), QByteArray::number(512 * kMiB));
    Put(QStringLiteral("memory/jobs/one/memory.usage_in_bytes"), QByteArray::number(500 * kMiB));
    EXPECT_EQ(ControlGroupRoom(Folder(), "5:cpu,cpuacct:/jobs\n4:memory:/jobs/one\n0::/user.slice/app.scope\n"),
              12 * kMiB);
    EXPECT_EQ(ControlGroupRoom(Folder(), "4:memory:/jobs\n"), 9223372036854771712ull - 500 * kMiB);
    // Over the limit: no room at all; no limit anywhere: unknown.
    Put(QStringLiteral("memory/jobs/one/memory.usage_in_bytes"), QByteArray::number(600 * kMiB));
    EXPECT_EQ(ControlGroupRoom(Folder(), "4:memory:/jobs/one\n"), 0u);
    EXPECT_EQ(ControlGroupRoom(Folder(), "0::/\n"), ~std::uint64_t(0));
}

TEST(Budget, LeavesWhatItCannotReadToTheDecoder)
{
    EXPECT_EQ(DecodeMemoryRefusal("not a picture", u"png", 0).toStdString(), "");
    EXPECT_EQ(DecodeMemoryRefusal(QByteArray("\x89PNG\r\n\x1A\n", 8), u"png", 0).toStdString(), "");
}

// A placeable WMF whose box is 20000 x 20000 pixels at 96 units an inch, with an empty
// drawing.
QByteArray LargeWmf()
{
    QByteArray wmf;
    const auto put16 = [&wmf](quint16 value) { wmf += char(value & 0xFF), wmf += char(value >> 8); };
    for (quint16 word : {0xCDD7, 0x9AC6, 0, 0, 0, 20000, 20000, 96, 0, 0, 0})
        put16(word);
    for (quint16 word : {1, 9, 0x300, 12, 0, 0, 0, 3, 0, 3, 0, 0})
        put16(word); // the METAHEADER (size 12 words, no objects), then the end record
    return wmf;
}

// A metafile frame larger than a metafile is drawn is refused for its size, by the
// decoder, and never for memory, however little there is: the frame is not what the
// decode would allocate, and a batch sets nothing aside for it.
TEST(Budget, AMetafileFrameBeyondTheDrawingLimitIsNoMatterOfMemory)
{
    QFile emf(QStringLiteral(REGRESSIONS_DIR "/emf-drawing-frame-24x20291200.emf"));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    const struct {
        QByteArray bytes;
        const char* suffix;
    } metafiles[] = {{emf.readAll(), "emf"}, {LargeWmf(), "wmf"}};
    for (const auto& metafile : metafiles) {
        SCOPED_TRACE(metafile.suffix);
        const QString suffix = QString::fromLatin1(metafile.suffix);
        EXPECT_EQ(DecodeMemoryRefusal(metafile.bytes, suffix, 1 << 20).toStdString(), "");
        EXPECT_EQ(HeaderRefusal(metafile.bytes, suffix, 1 << 20, metafile.bytes.size()).toStdString(), "");
        EXPECT_EQ(DecodeNeedOf(metafile.bytes, suffix, metafile.bytes.size()).peakBytes,
                  std::uint64_t(metafile.bytes.size()));
    }
    const PictureResult opened = LoadPicture(emf.fileName());
    EXPECT_TRUE(opened.error.startsWith(QStringLiteral("The picture is too large"))) << opened.error.toStdString();
}

TEST(Budget, ForeignPicturesNeedASizeAndRoom)
{
    EXPECT_FALSE(ForeignPictureRefusal("P4 ", ~0ull).isEmpty()); // no size: nothing would bound it
    EXPECT_TRUE(ForeignPictureRefusal("P4 30000 30000\n", ~0ull).contains(QStringLiteral("too large")));
    const QByteArray small = "P4 64 64\n" + QByteArray(8 * 64, '\0');
    EXPECT_TRUE(ForeignPictureRefusal(small, 64 * 64 * 5 - 1).contains(QStringLiteral("not enough memory")));
    EXPECT_EQ(ForeignPictureRefusal(small, 64 * 64 * 5).toStdString(), "");
}

#ifdef Q_OS_LINUX
long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 2 GB file named .bmp with a header that leads nowhere: refused without 2 GB of
// memory. The file is sparse, so it takes no room on the disk either.
TEST(LargeFile, IsRefusedWithoutBeingReadWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.bmp"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("BM") + QByteArray(60, '\0'));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    const long before = PeakResidentKiB();
    const PictureResult opened = LoadPicture(path);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error.isEmpty());
    EXPECT_LT(PeakResidentKiB() - before, 256 * 1024) << "KiB more at the peak";
}

// The process's address-space limit counts as the memory there is: with 1 GiB to
// spare, a 6 GB decode is refused from its header, quickly.
TEST(LargeFile, DeclaringMoreThanTheMemoryIsRefusedBeforeDecoding)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.png"));
    WriteFile(path, PngDeclaring(23170, 23170, 16, 6));
    const PictureResult opened = [&] {
        const AddressSpaceRoom room(rlim_t(1) << 30);
        return LoadPicture(path);
    }();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error.contains(QStringLiteral("not enough memory"))) << opened.error.toStdString();
}
#endif

} // namespace
} // namespace tess::test

// The memory a decode will take is told from the header alone, from the declared size,
// the depth and the channels, and a picture the memory there is cannot hold is refused
// before it is decoded. A file is mapped, not read whole, so its size alone costs no
// memory.
#include "imageio/decode_budget.h"
#include "imageio/picture_codec.h"
#include "address_space.h"
#include "test_pictures.h"

#include <QFile>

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

struct BudgetCase {
    const char* name;
    QByteArray (*file)();
    const char* suffix;
    std::uint64_t peak; // declared pixels x (the decoder's bytes a pixel + 4 for RGB32)
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const BudgetCase kBudgetCases[] = {
    // Qt decodes 16-bit RGBA to 8 bytes a pixel, 8-bit RGB to 4.
    {"png_16_bit_rgba", [] { return PngDeclaring(23170, 23170, 16, 6); }, "png", 23170ull * 23170 * 12},
    {"png_8_bit_rgb", [] { return PngDeclaring(23170, 23170); }, "png", 23170ull * 23170 * 8},
    {"png_8_bit_grey", [] { return PngDeclaring(20000, 10000, 8, 0); }, "png", 20000ull * 10000 * 5},
    // GraphicsMagick keeps 8 bytes a pixel at any depth.
    {"pcx", [] { return PcxDeclaring(10000, 9000); }, "pcx", 10000ull * 9000 * 12},
    {"tga", HugeTga, "tga", 20000ull * 20000 * 12},
    // stb_image decodes a BMP to 4 bytes a pixel; run-length BMPs are GraphicsMagick's.
    {"bmp", [] { return BmpDeclaring(24, 0); }, "bmp", 20000ull * 10000 * 8},
    {"bmp_run_length", [] { return BmpDeclaring(8, 1); }, "bmp", 20000ull * 10000 * 12},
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

TEST(Budget, LeavesWhatItCannotReadToTheDecoder)
{
    EXPECT_EQ(DecodeMemoryRefusal("not a picture", u"png", 0).toStdString(), "");
    EXPECT_EQ(DecodeMemoryRefusal(QByteArray("\x89PNG\r\n\x1A\n", 8), u"png", 0).toStdString(), "");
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

// A save counts its memory before it starts: the copy at what the format keeps and its
// writer's own, each format's from the table; a save the memory there is cannot hold is
// refused with the sizes, before anything is written, and the old file stays.
#include "imageio/picture_codec.h"
#include "imageio/picture_formats.h"
#include "address_space.h"
#include "test_pictures.h"

#include <string>

namespace tess::test {
namespace {

struct MemoryCase {
    const char* code;
    QImage::Format held;
    bool fileInMemory;
    std::uint64_t bytesPerPixel; // copy + writer (+ the file twice, written into memory)
};

// 16-bit and transparent pictures are copied at 8 bits (4 bytes a pixel) for the formats
// that do not keep them; PNG and TIF take them as held. Written into memory, the file
// counts twice its pixel data at the written depth.
const MemoryCase kMemoryCases[] = {
    {"GIF", QImage::Format_RGB32, false, 14},      {"GIF", QImage::Format_RGBA64, false, 4 + 14},
    {"TGA", QImage::Format_ARGB32, false, 13},     {"TGA", QImage::Format_RGBX64, false, 4 + 13},
    {"PNG", QImage::Format_RGBA64, false, 10},     {"TIF", QImage::Format_Grayscale16, false, 7},
    {"JPG", QImage::Format_ARGB32, false, 4 + 1},  {"EMF", QImage::Format_RGB32, false, 7},
    {"PNG", QImage::Format_RGBA64, true, 10 + 16},  {"BMP", QImage::Format_RGB32, true, 1 + 6},
};

class SaveMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(SaveMemory, CountsTheCopyAndTheWriter)
{
    const MemoryCase& c = GetParam();
    EXPECT_EQ(SaveMemoryBytes(*FindSaveFormat(QString::fromLatin1(c.code)), 300, 200, c.held, c.fileInMemory),
              300u * 200u * c.bytesPerPixel);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveMemory, ::testing::ValuesIn(kMemoryCases));

#ifdef Q_OS_LINUX
class SaveRefusedForMemory : public InTempFolder<::testing::TestWithParam<const char*>> {};

// Room for the picture, but not for what its save counts: every format refuses at once,
// naming the need, and the file saved before is left as it was.
TEST_P(SaveRefusedForMemory, BeforeAnythingIsWritten)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
    const SaveFormat& format = *FindSaveFormat(QString::fromLatin1(GetParam()));
    const QImage picture = Smooth(2000, 1500);
    const QString target = Path(QStringLiteral("texture") + QLatin1StringView(format.extension));
    const QByteArray old = "the texture saved yesterday";
    WriteFile(target, old);
    const rlim_t room = SaveMemoryBytes(format, picture.width(), picture.height(), picture.format()) / 2;
    Done saved;
    {
        const AddressSpaceRoom limit(room);
        saved = SavePicture(picture, target, format);
    }
    const std::string expected = "There is not enough memory to save the texture: writing 2000 x 1500 pixels as " +
                                 std::string(GetParam()) + " takes about ";
    EXPECT_EQ(saved.error.toStdString().substr(0, expected.size()), expected) << saved.error.toStdString();
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SaveRefusedForMemory,
                         ::testing::Values("JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF"),
                         [](const auto& info) { return std::string(info.param); });
#endif

} // namespace
} // namespace tess::test

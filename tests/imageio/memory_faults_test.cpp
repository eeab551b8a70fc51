// Running out of memory at any step of opening or saving: with the address space held
// to less and less room, every load and save either succeeds whole or fails with a
// reason, never crashes, and a failed save leaves the old file byte for byte and no
// temporary file.
#include "imageio/picture_codec.h"
#include "address_space.h"
#include "test_pictures.h"

#include <QFile>

#include <string>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace tess::test {
namespace {

#ifdef Q_OS_LINUX
constexpr const char* kCodes[] = {"JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF"};

constexpr rlim_t kKiB = 1024;
constexpr rlim_t kRooms[] = {0, 64 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB, 2048 * kKiB, 8192 * kKiB};

// Its pixels (about 470 KiB as RGB32) and its decode need more than the smaller rooms
// leave; the larger ones let it through. It stays under the size from which Qt converts
// pictures on several threads: a thread that cannot start for want of address space
// leaves that conversion waiting for ever (a fault of Qt's, not guarded here). GIF gets
// few colours: quantising a gradient's thousands takes its encoder long.
QImage Large(const char* code)
{
    return QByteArrayView(code) == "GIF" ? FortyColours(400, 300) : Smooth(400, 300);
}

class MemoryFaults : public InTempFolder<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override
    {
        if (kAddressSanitizer)
            GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
        // The program has opened or saved a PNG before memory runs short; the other
        // formats are first used under the limit.
        ASSERT_EQ(SavePicture(Detailed(4, 4), Path(QStringLiteral("first.png")), *FindSaveFormat(u"PNG")).error.toStdString(),
                  "");
        QFile::remove(Path(QStringLiteral("first.png")));
    }
};

TEST_P(MemoryFaults, SaveIsWholeOrFailsAndKeepsTheOldFile)
{
    const SaveFormat& format = *FindSaveFormat(QString::fromLatin1(GetParam()));
    const QString target = Path(QStringLiteral("texture") + QLatin1StringView(format.extension));
    const QByteArray old = "the texture saved yesterday";
    const QImage picture = Large(GetParam());
    for (rlim_t room : kRooms) {
        SCOPED_TRACE("room: " + std::to_string(room / kKiB) + " KiB");
        WriteFile(target, old);
        QString error;
        {
            const AddressSpaceRoom limit(room);
            error = SavePicture(picture, target, format).error;
        }
        EXPECT_EQ(FolderEntries(Folder()).size(), 1);
        if (!error.isEmpty())
            EXPECT_EQ(ReadFile(target), old) << error.toStdString();
        else
            EXPECT_NE(ReadFile(target), old);
    }
}

TEST_P(MemoryFaults, OpenGivesThePictureOrAReason)
{
    const SaveFormat& format = *FindSaveFormat(QString::fromLatin1(GetParam()));
    const QString path = Path(QStringLiteral("large") + QLatin1StringView(format.extension));
    ASSERT_EQ(SavePicture(Large(GetParam()), path, format).error.toStdString(), "");
    for (rlim_t room : kRooms) {
        SCOPED_TRACE("room: " + std::to_string(room / kKiB) + " KiB");
        const PictureResult opened = [&] {
            const AddressSpaceRoom limit(room);
            return LoadPicture(path);
        }();
        if (opened)
            EXPECT_EQ(opened.value.size(), QSize(400, 300));
        else
            EXPECT_FALSE(opened.error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, MemoryFaults, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param); });
#endif

} // namespace
} // namespace tess::test

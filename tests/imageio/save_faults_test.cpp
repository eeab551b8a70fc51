// Saving when the system says no: a target that is not a regular file is left alone,
// and on a filesystem that fills up at any point of the write, every format fails with
// the system's reason, keeps the old file byte for byte and leaves no temporary file.
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace tess::test {
namespace {

constexpr const char* kCodes[] = {"JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF"};

const SaveFormat& Format(const char* code) { return *FindSaveFormat(QString::fromLatin1(code)); }

// Pictures that compress badly, so every format's file spans several pages. GIF gets
// 64 colours in noise: quantising thousands of colours takes its encoder seconds.
QImage Texture(const char* code = "PNG")
{
    if (std::strcmp(code, "GIF") != 0)
        return Detailed(97, 61);
    QImage noise(160, 100, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int i = int(state >> 26);
            noise.setPixel(x, y, qRgb(i * 4, 255 - i * 4, (i * 37) & 255));
        }
    return noise;
}

#ifdef Q_OS_LINUX

enum class Node { Pipe, Device };

struct NodeCase {
    const char* name;
    Node node;
};

void PrintTo(const NodeCase& c, std::ostream* out) { *out << c.name; }

class NotARegularFile : public InTempFolder<::testing::TestWithParam<NodeCase>> {};

TEST_P(NotARegularFile, IsRefusedBeforeAnythingIsWritten)
{
    const QString target = Path(QStringLiteral("texture.out"));
    const QByteArray native = QFile::encodeName(target);
    if (GetParam().node == Node::Pipe) {
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
    } else if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) { // like /dev/null
        GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
    }
    for (const char* code : kCodes) {
        SCOPED_TRACE(code);
        const QString error = SavePicture(Texture(), target, Format(code));
        EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(native.constData(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, GetParam().node == Node::Pipe ? S_IFIFO : S_IFCHR);
        EXPECT_EQ(FolderEntries(Folder()), QStringList{QStringLiteral("texture.out")});
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, NotARegularFile,
                         ::testing::Values(NodeCase{"pipe", Node::Pipe}, NodeCase{"device", Node::Device}),
                         [](const auto& info) { return std::string(info.param.name); });

// A small tmpfs of its own, mounted over a temporary folder for the test's life.
class SmallDisk {
public:
    static constexpr qint64 kPage = 4096;
    static constexpr qint64 kSize = 256 * kPage;

    SmallDisk()
    {
        const QByteArray options = "size=" + QByteArray::number(kSize) + ",mode=0700";
        if (::mount("tessellary-test", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0,
                    options.constData()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    QString path(const QString& name) const { return folder_.filePath(name); }
    QString folder() const { return folder_.path(); }

    // Fills the disk and then gives back `pages` pages.
    void leaveFree(qint64 pages)
    {
        const QString filler = path(QStringLiteral("filler"));
        QFile::remove(filler);
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(int(kPage), 'f');
        qint64 written = 0;
        for (ssize_t n; (n = ::write(fd, block.constData(), std::size_t(block.size()))) > 0;)
            written += n;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, written / kPage - pages) * kPage), 0);
        ::close(fd);
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    std::string why_;
};

class FullDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(FullDisk, EveryShortfallFailsWithTheSystemsReasonAndKeepsTheOldFile)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << disk.why();
    const SaveFormat& format = Format(GetParam());
    const QString target = disk.path(QStringLiteral("texture") + QLatin1StringView(format.extension));
    const QByteArray old = "the texture saved yesterday";
    WriteFile(target, old);

    // How large the new file is, from a save where there is room.
    QTemporaryDir roomy;
    const QString sample = roomy.filePath(QStringLiteral("sample"));
    const QImage texture = Texture(GetParam());
    ASSERT_TRUE(SavePicture(texture, sample, format).isEmpty());
    const qint64 needed = (QFileInfo(sample).size() + SmallDisk::kPage - 1) / SmallDisk::kPage;
    ASSERT_GE(needed, 2);

    for (qint64 free : {qint64(0), qint64(1), needed / 2, needed - 1}) {
        SCOPED_TRACE("pages free: " + std::to_string(free) + " of " + std::to_string(needed));
        disk.leaveFree(free);
        const QString error = SavePicture(texture, target, format);
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(FolderEntries(disk.folder()).size(), 2) << FolderEntries(disk.folder()).join(' ').toStdString();
    }
    disk.leaveFree(needed);
    const QString error = SavePicture(texture, target, format);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(ReadFile(target), ReadFile(sample));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FullDisk, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param); });

#endif

} // namespace
} // namespace tess::test

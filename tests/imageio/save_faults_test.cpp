// Saving when the system says no: a target that is not a regular file is left alone,
// and on a filesystem that fills up at any point of the write, every format fails with
// the system's reason, keeps the old file byte for byte and leaves no temporary file.
#include "imageio/atomic_save.h"
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <csignal>
#include <grp.h>
#endif

namespace tess::test {
namespace {

constexpr const char* kCodes[] = {"JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF"};

const SaveFormat& Format(const char* code) { return *FindSaveFormat(QString::fromLatin1(code)); }

// Pictures that compress badly, so every format's file spans several pages. GIF gets
// 64 colours in noise: quantising thousands of colours takes its encoder seconds; so
// does TIF, whose predictor and deflate make the detailed picture fit in one page.
QImage Texture(const char* code = "PNG")
{
    if (std::strcmp(code, "GIF") != 0 && std::strcmp(code, "TIF") != 0)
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
        const QString error = SavePicture(Texture(), target, Format(code)).error;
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
    bool remountReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(folder_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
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
    ASSERT_TRUE(SavePicture(texture, sample, format).error.isEmpty());
    const qint64 needed = (QFileInfo(sample).size() + SmallDisk::kPage - 1) / SmallDisk::kPage;
    ASSERT_GE(needed, 2);

    for (qint64 free : {qint64(0), qint64(1), needed / 2, needed - 1}) {
        SCOPED_TRACE("pages free: " + std::to_string(free) + " of " + std::to_string(needed));
        disk.leaveFree(free);
        const QString error = SavePicture(texture, target, format).error;
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(FolderEntries(disk.folder()).size(), 2) << FolderEntries(disk.folder()).join(' ').toStdString();
    }
    disk.leaveFree(needed);
    const QString error = SavePicture(texture, target, format).error;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(ReadFile(target), ReadFile(sample));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FullDisk, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param); });

// Saving over a file on a read-only file system names the reason as the system gives it.
TEST(ReadOnlyFileSystem, SaysSoAndKeepsTheFile)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << disk.why();
    const QString target = disk.path(QStringLiteral("texture.png"));
    WriteFile(target, "old");
    ASSERT_TRUE(disk.remountReadOnly()) << std::strerror(errno);
    const QString error = SavePicture(Texture(), target, Format("PNG")).error;
    EXPECT_TRUE(error.contains(QStringLiteral("Read-only file system"))) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "old");
}

QByteArray Native(const QString& path) { return NativeFileName(path); }

struct stat Status(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(Native(path).constData(), &status), 0) << path.toStdString();
    return status;
}

class ReplacedFile : public InTempFolder<> {};

// Root saving over another user's file: owner, group, permissions and the user's
// attributes stay with the name.
TEST_F(ReplacedFile, KeepsOwnerGroupPermissionsAndAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    const QString target = Path(QStringLiteral("texture.png"));
    WriteFile(target, "old");
    const QByteArray native = Native(target);
    ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(native.constData(), 0664), 0);
    const bool attributes = ::setxattr(native.constData(), "user.tessellary.note", "kept", 4, 0) == 0;

    const QString error = SavePicture(Texture(), target, Format("PNG")).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(ReadFile(target), "old");
    const struct stat after = Status(target);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    if (!attributes)
        GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
    char value[16] = {};
    EXPECT_EQ(::getxattr(native.constData(), "user.tessellary.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// A user who may write a group-writable file through its group, saving over it: the
// group and its write access stay (the owner becomes the saver, as with any new file).
TEST_F(ReplacedFile, KeepsTheGroupAndItsAccessForAMemberOfIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two other users needs root";
    constexpr uid_t kOwner = 54321, kSaver = 54322;
    constexpr gid_t kGroup = 54323;
    ASSERT_EQ(::chmod(Native(Folder()).constData(), 0777), 0);
    const QString target = Path(QStringLiteral("shared.png"));
    WriteFile(target, "old");
    ASSERT_EQ(::chown(Native(target).constData(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(Native(target).constData(), 0664), 0);
    const QImage texture = Texture();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {kGroup};
        if (::setgroups(1, groups) != 0 || ::setgid(kSaver) != 0 || ::setuid(kSaver) != 0)
            ::_exit(2);
        ::_exit(SavePicture(texture, target, Format("PNG")).error.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
    const struct stat after = Status(target);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(after.st_mode & 0777, 0664u);
    EXPECT_NE(ReadFile(target), "old");
}

// An access control list in the system's attribute form (a version, then tag,
// permissions and id for each entry), and the permissions of its entry with `tag`.
enum AclTag : quint16 { kAclOwner = 0x01, kAclUser = 0x02, kAclOwningGroup = 0x04, kAclMask = 0x10, kAclOthers = 0x20 };
struct AclEntry {
    quint16 tag, permissions;
    quint32 id;
};

QByteArray AccessList(std::initializer_list<AclEntry> entries)
{
    QByteArray list;
    const auto put = [&list](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list.append(char(value >> (8 * i) & 0xff));
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return list;
}

int AclPermissions(const QByteArray& list, quint16 tag)
{
    for (qsizetype at = 4; at + 8 <= list.size(); at += 8)
        if ((quint8(list[at]) | quint8(list[at + 1]) << 8) == tag)
            return quint8(list[at + 2]);
    return -1;
}

// A user whom the file's access list lets write it, and who is no member of its group,
// saving over it: the new file is the saver's group's, and that group gets what everyone
// else gets (here nothing, then reading), not the old group's rights; the user named
// in the list keeps them.
TEST_F(ReplacedFile, GivesTheSaversGroupNoMoreThanOthersThroughAnAccessList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two other users needs root";
    constexpr uid_t kOwner = 54331, kSaver = 54332;
    constexpr gid_t kGroup = 54333, kSaversGroup = 54334;
    ASSERT_EQ(::chmod(Native(Folder()).constData(), 0777), 0); // no setgid: a new file is the saver's group's
    const QImage texture = Texture();
    for (const int others : {0, 4}) {
        SCOPED_TRACE("others may " + std::string(others ? "read" : "do nothing"));
        const QString target = Path(QStringLiteral("shared-%1.png").arg(others));
        WriteFile(target, "old");
        const QByteArray native = Native(target);
        ASSERT_EQ(::chown(native.constData(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(native.constData(), mode_t(0660 | others)), 0);
        const QByteArray list = AccessList({{kAclOwner, 6, 0xffffffffu},
                                            {kAclUser, 6, kSaver},
                                            {kAclOwningGroup, 6, 0xffffffffu},
                                            {kAclMask, 6, 0xffffffffu},
                                            {kAclOthers, quint16(others), 0xffffffffu}});
        if (::setxattr(native.constData(), "system.posix_acl_access", list.constData(), std::size_t(list.size()), 0) != 0)
            GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {kSaversGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kSaversGroup) != 0 || ::setuid(kSaver) != 0)
                ::_exit(2);
            ::_exit(SavePicture(texture, target, Format("PNG")).error.isEmpty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
        EXPECT_NE(ReadFile(target), "old");
        EXPECT_EQ(Status(target).st_gid, kSaversGroup);
        QByteArray after(256, '\0');
        const ssize_t length = ::getxattr(native.constData(), "system.posix_acl_access", after.data(), 256);
        ASSERT_GT(length, 0) << "the access list was not kept: " << std::strerror(errno);
        after.truncate(length);
        EXPECT_EQ(AclPermissions(after, kAclOwningGroup), others);
        EXPECT_EQ(AclPermissions(after, kAclUser), 6);
        EXPECT_EQ(AclPermissions(after, kAclOthers), others);
    }
}

// A file with a second name is neither split from it nor written over in place.
TEST_F(ReplacedFile, WithAnotherNameIsRefusedAndLeftWhole)
{
    const QString target = Path(QStringLiteral("texture.png"));
    const QString other = Path(QStringLiteral("other name.png"));
    WriteFile(target, "old");
    ASSERT_EQ(::link(Native(target).constData(), Native(other).constData()), 0);
    const QString error = SavePicture(Texture(), target, Format("PNG")).error;
    EXPECT_TRUE(error.contains(QStringLiteral("hard links"))) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Status(target).st_ino, Status(other).st_ino);
    EXPECT_EQ(FolderEntries(Folder()).size(), 2);
}

// A writer that fails without saying why has still failed: the half-written file must
// not take the old one's place, and the caller is still told something.
TEST_F(ReplacedFile, WriterFailingWithoutAReasonKeepsTheFile)
{
    const QString target = Path(QStringLiteral("texture.png"));
    WriteFile(target, "old");
    const Done saved = SaveAtomically(target, [](QIODevice& device) -> Done {
        device.write("part of a picture");
        return Failure{};
    });
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(FolderEntries(Folder()).size(), 1);
}

// Changes the save's system calls for one test.
class SaveSystemSwap {
public:
    explicit SaveSystemSwap(SaveSystem changed) : saved_(SaveSystemCalls()) { SaveSystemCalls() = changed; }
    ~SaveSystemSwap() { SaveSystemCalls() = saved_; }
    SaveSystemSwap(const SaveSystemSwap&) = delete;
    SaveSystemSwap& operator=(const SaveSystemSwap&) = delete;

private:
    SaveSystem saved_;
};

struct FolderSyncs {
    struct stat folder {};
    QString target;
    int syncs = 0;
    bool newFileInPlace = false;
};
FolderSyncs g_syncs;

int NoteFolderSync(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_dev == g_syncs.folder.st_dev && status.st_ino == g_syncs.folder.st_ino) {
        ++g_syncs.syncs;
        g_syncs.newFileInPlace = ReadFile(g_syncs.target) != "old";
    }
    return ::fsync(fd);
}

TEST_F(ReplacedFile, FolderIsSyncedAfterTheNewFileIsInPlace)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        g_syncs = {Status(Folder()), Path(QStringLiteral("texture.png"))};
        WriteFile(g_syncs.target, "old");
        const SaveSystemSwap swap({NoteFolderSync, unnamed, ::write});
        const QString error = SavePicture(Texture(), g_syncs.target, Format("PNG")).error;
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(g_syncs.syncs, 1);
        EXPECT_TRUE(g_syncs.newFileInPlace);
    }
}

// Names up to the system's 255 bytes are replaced: the temporary has a short name of
// its own.
class LongName : public InTempFolder<::testing::TestWithParam<int>> {};

TEST_P(LongName, IsReplaced)
{
    const QString name = QString(GetParam() - 4, QLatin1Char('n')) + QStringLiteral(".png");
    const QString target = Path(name);
    WriteFile(target, "old");
    ASSERT_EQ(ReadFile(target), "old");
    for (const bool unnamed : {true, false}) {
        const SaveSystemSwap swap({::fsync, unnamed, ::write});
        const QString error = SavePicture(Texture(), target, Format("PNG")).error;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_NE(ReadFile(target), "old");
        EXPECT_EQ(FolderEntries(Folder()), QStringList{name});
        WriteFile(target, "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, LongName, ::testing::Values(249, 252, 255));

// Where the file system has no unnamed files, a save killed midway leaves its named
// temporary; the next save of that target removes it, but never the temporary of a
// save still running.
class WithoutUnnamedFiles : public InTempFolder<> {};

TEST_F(WithoutUnnamedFiles, NextSaveRemovesWhatAKilledSaveLeft)
{
    const SaveSystemSwap swap({::fsync, false, ::write});
    const QString target = Path(QStringLiteral("texture.png"));
    WriteFile(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveAtomically(target, [](QIODevice& device) -> Done {
            device.write("part of a picture");
            ::raise(SIGKILL);
            return {};
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(target), "old");
    QStringList entries = FolderEntries(Folder());
    entries.removeAll(QStringLiteral("texture.png"));
    ASSERT_EQ(entries.size(), 1);
    const QString leftover = entries.front();
    EXPECT_TRUE(leftover.startsWith(QStringLiteral(".tess-"))) << leftover.toStdString();

    // A save of the same target still running holds its temporary locked.
    const QString running = Path(leftover.chopped(6) + QStringLiteral("zzzzzz"));
    const int held = ::open(Native(running).constData(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const QString error = SavePicture(Texture(), target, Format("PNG")).error;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(ReadFile(target), "old");
    QStringList expected{QStringLiteral("texture.png"), QFileInfo(running).fileName()};
    expected.sort();
    QStringList after = FolderEntries(Folder());
    after.sort();
    EXPECT_EQ(after, expected);
    ::close(held);
}

#endif

} // namespace
} // namespace tess::test

#include "imageio/atomic_save.h"

#include "imageio/byte_fields.h"
#include "imageio/descriptor.h"
#include "imageio/file_names.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tess {
namespace {


QString CannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("%1 cannot be written: %2.").arg(path, reason);
}


// Why an existing `path` must not be replaced; empty when it may be.
QString TargetRefusal(const QString& path, const QByteArray& native, const struct stat& target)
{
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("%1 is a folder.").arg(path);
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("%1 is not a regular file (a device or a pipe), so it is not replaced.").arg(path);
    if (target.st_nlink > 1)
        return QStringLiteral("%1 has %2 names (hard links). Replacing it would part it from its other names, and "
                              "writing into it could leave it damaged if the save were stopped, so it is left as "
                              "it is; save the texture under another name.")
            .arg(path)
            .arg(target.st_nlink);
    if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        return CannotWrite(path, SystemReason(errno));
    return {};
}

// The folder and the name within it.
std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& native)
{
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), native};
    return {slash == 0 ? QByteArray("/") : native.left(slash), native.mid(slash + 1)};
}

// ".tess-HHHHHHHH-": the temporaries of one target share it (32-bit FNV-1a of its name).
QByteArray TemporaryPrefix(const QByteArray& name)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return ".tess-" + QByteArray::number(hash, 16).rightJustified(8, '0') + '-';
}

constexpr qsizetype kRandomLength = 6;

QByteArray TemporaryName(const QByteArray& prefix)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix;
    for (qsizetype i = 0; i < kRandomLength; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// Temporaries of this target left by a save that was killed. A running save holds its
// temporary locked, so one that can be locked is a dead save's; only the saver's own
// regular files are touched.
void RemoveLeftovers(int folder, const QByteArray& prefix)
{
    const int listed = ::dup(folder);
    if (listed < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        ::close(listed);
        return;
    }
    ::rewinddir(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + kRandomLength)
            continue;
        const Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (file && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
}

// The file the new picture is written to, locked while the save runs; `name` stays
// empty while it has none.
struct Temporary {
    int fd = -1;
    QByteArray name;
};

bool MakeTemporary(int folder, const QByteArray& prefix, Temporary& temporary, int& error)
{
    constexpr mode_t kNewFileMode = 0666; // less the umask, as any new file
    if (SaveSystemCalls().unnamedTemporaries) {
        temporary.fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (temporary.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return false;
        }
    }
    for (int tries = 0; temporary.fd < 0 && tries < 100; ++tries) {
        temporary.name = TemporaryName(prefix);
        temporary.fd = ::openat(folder, temporary.name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (temporary.fd < 0 && errno != EEXIST) {
            error = errno;
            temporary.name.clear();
            return false;
        }
    }
    if (temporary.fd < 0) {
        error = EEXIST;
        temporary.name.clear();
        return false;
    }
    ::flock(temporary.fd, LOCK_EX | LOCK_NB); // a file system without locks keeps the leftover
    return true;
}

// Gives an unnamed temporary a name of its own in the folder, for the rename.
bool NameTemporary(int folder, const QByteArray& prefix, Temporary& temporary, int& error)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(temporary.fd);
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = TemporaryName(prefix);
        if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.name = name;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

// An access control list as the system stores it in its attribute: a 4-byte version,
// then entries of a 2-byte tag, 2-byte permissions and a 4-byte id, little-endian. The
// list names the owning group's rights itself, beside the mode (whose group bits are
// then the mask), so a list copied to a file of another group would give that group
// the old one's rights. This one gives the owning group what everyone else gets, as
// the mode does; the users and groups it names keep theirs.
constexpr char kAccessList[] = "system.posix_acl_access";

QByteArray OwningGroupAsOthers(QByteArray list)
{
    constexpr qsizetype kHeader = 4, kEntry = 8;
    constexpr std::uint32_t kOwningGroup = 0x04, kOthers = 0x20;
    if (list.size() < kHeader || (list.size() - kHeader) % kEntry != 0)
        return list; // not a list the system would take either
    std::uint32_t others = 0;
    for (qsizetype at = kHeader; at < list.size(); at += kEntry)
        if (U16(list, at) == kOthers)
            others = U16(list, at + 2);
    for (qsizetype at = kHeader; at < list.size(); at += kEntry)
        if (U16(list, at) == kOwningGroup) {
            list[at + 2] = char(others & 0xff);
            list[at + 3] = char(others >> 8);
        }
    return list;
}

// What the old file had that the system lets the saver give the new one.
void KeepOwnerAndAttributes(int fd, const QByteArray& old, const struct stat& status)
{
    const bool groupKept = ::fchown(fd, status.st_uid, status.st_gid) == 0 || ::fchown(fd, uid_t(-1), status.st_gid) == 0;
    mode_t mode = status.st_mode & 0777;
    if (!groupKept) // another group: it gets what everyone gets, never what the old group had
        mode = (mode & ~mode_t(070)) | ((mode & 07) << 3);
    ::fchmod(fd, mode);

    // Security labels are the system's to give a new file; the rest are the user's.
    const ssize_t listLength = ::listxattr(old.constData(), nullptr, 0);
    if (listLength <= 0)
        return;
    QByteArray names(listLength, '\0');
    const ssize_t listed = ::listxattr(old.constData(), names.data(), std::size_t(names.size()));
    if (listed <= 0)
        return;
    names.truncate(listed);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || name.startsWith("security."))
            continue;
        const ssize_t length = ::getxattr(old.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        const ssize_t read = ::getxattr(old.constData(), name.constData(), value.data(), std::size_t(value.size()));
        if (read < 0)
            continue;
        value.truncate(read);
        if (!groupKept && name == kAccessList)
            value = OwningGroupAsOthers(std::move(value));
        ::fsetxattr(fd, name.constData(), value.constData(), std::size_t(value.size()), 0);
    }
}

// Hands each write to the file until all of it is taken. The system may take part of a
// write before it says why it takes no more (a full disk), and only the next try learns
// the reason; the device is unbuffered, so every write an encoder makes is checked here
// and the first failure stays, for every later write and for the caller.
class WholeWrites final : public QIODevice {
public:
    explicit WholeWrites(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    const QString& failure() const { return failure_; }
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat status {};
        return ::fstat(fd_, &status) == 0 ? qint64(status.st_size) : 0;
    }
    bool seek(qint64 position) override
    {
        return failure_.isEmpty() && QIODevice::seek(position) && ::lseek(fd_, off_t(position), SEEK_SET) >= 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        for (qint64 done = 0; failure_.isEmpty() && done < length;) {
            const ssize_t written = SaveSystemCalls().write(fd_, data + done, std::size_t(length - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                failure_ = SystemReason(written < 0 ? errno : ENOSPC);
                setErrorString(failure_);
            }
            done += std::max<qint64>(written, 0);
        }
        return failure_.isEmpty() ? length : -1;
    }

private:
    int fd_;
    QString failure_;
};

} // namespace

SaveSystem& SaveSystemCalls()
{
    static SaveSystem calls{::fsync, true, ::write};
    return calls;
}

Done SaveAtomically(const QString& path, const FileWriter& write)
{
    QByteArray native = NativeFileName(path);
    struct stat target {};
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (!exists && errno != ENOENT)
        return Failure{CannotWrite(path, SystemReason(errno))};
    if (exists) {
        if (QString refusal = TargetRefusal(path, native, target); !refusal.isEmpty())
            return Failure{refusal};
        // A link stays a link: the file it names is replaced.
        if (const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.constData(), nullptr), std::free);
            real)
            native = real.get();
    }
    const auto [folderName, name] = SplitPath(native);
    const Descriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return Failure{CannotWrite(path, SystemReason(errno))};
    const QByteArray prefix = TemporaryPrefix(name);
    RemoveLeftovers(folder.get(), prefix);

    Temporary temporary;
    int failure = 0;
    if (!MakeTemporary(folder.get(), prefix, temporary, failure))
        return Failure{CannotWrite(path, SystemReason(failure))};
    const Descriptor file(temporary.fd);
    // The reason is made before the temporary goes, while errno is still the failure's.
    const auto discard = [&](Failure why) -> Done {
        if (!temporary.name.isEmpty())
            ::unlinkat(folder.get(), temporary.name.constData(), 0);
        return why;
    };
    if (exists)
        KeepOwnerAndAttributes(file.get(), native, target);

    WholeWrites device(file.get());
    const Done written = write(device);
    // A failed write fails the save, whether or not the encoder looked; the system's
    // reason says more than the encoder's.
    if (!device.failure().isEmpty())
        return discard(Failure{CannotWrite(path, device.failure())});
    if (!written)
        return discard(Failure{written.error});
    // The file's blocks on the disk before its name points at them.
    if (::fsync(file.get()) != 0)
        return discard(Failure{CannotWrite(path, SystemReason(errno))});
    if (temporary.name.isEmpty() && !NameTemporary(folder.get(), prefix, temporary, failure))
        return Failure{CannotWrite(path, SystemReason(failure))};
    if (::renameat(folder.get(), temporary.name.constData(), folder.get(), name.constData()) != 0)
        return discard(Failure{CannotWrite(path, SystemReason(errno))});
    // The rename itself on the disk. File systems that cannot sync a folder say EINVAL.
    if (SaveSystemCalls().syncFolder(folder.get()) != 0 && errno != EINVAL)
        return Failure{QStringLiteral("%1 is saved, but its folder cannot be synced to the disk: %2.")
                           .arg(path, SystemReason(errno))};
    return {};
}

Done WriteBytes(QIODevice& device, QByteArrayView bytes)
{
    if (device.write(bytes.data(), bytes.size()) == bytes.size())
        return {};
    return Failure{QStringLiteral("The file cannot be written: %1.").arg(device.errorString())};
}

} // namespace tess

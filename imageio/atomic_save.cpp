#include "imageio/atomic_save.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tess {
namespace {

QString CannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("%1 cannot be written: %2.").arg(path, reason);
}

// Why an existing `path` must not be replaced; empty when it may be.
QString TargetRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("%1 is a folder.").arg(path);
    return QStringLiteral("%1 is not a regular file (a device or a pipe), so it is not replaced.").arg(path);
}

// Hands each write to the file until all of it is taken. The system may take part of a
// write before it says why it takes no more (a full disk), and only the next try learns
// the reason; the file is unbuffered, so every write an encoder makes is checked here
// and the first failure stays, for every later write and for the caller.
class WholeWrites final : public QIODevice {
public:
    explicit WholeWrites(QSaveFile& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    const QString& failure() const { return failure_; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }
    bool seek(qint64 position) override { return failure_.isEmpty() && QIODevice::seek(position) && file_.seek(position); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        for (qint64 done = 0; failure_.isEmpty() && done < length;) {
            const qint64 written = file_.write(data + done, length - done);
            if (written <= 0) {
                failure_ = file_.errorString();
                setErrorString(failure_);
            }
            done += std::max<qint64>(written, 0);
        }
        return failure_.isEmpty() ? length : -1;
    }

private:
    QSaveFile& file_;
    QString failure_;
};

// Buffered data to the system, then the system's cache to the disk, so that the rename
// never puts a file in place whose blocks could not be stored.
bool FlushToDisk(QSaveFile& file, QString& error)
{
    if (!file.flush()) {
        error = CannotWrite(file.fileName(), file.errorString());
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        error = CannotWrite(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
#endif
    return true;
}

} // namespace

bool SaveAtomically(const QString& path, const FileWriter& write, QString& error)
{
    if (QString refusal = TargetRefusal(path); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = CannotWrite(path, file.errorString());
        return false;
    }
    WholeWrites device(file);
    const bool written = write(device, error);
    // A failed write fails the save, whether or not the encoder looked; the system's
    // reason says more than the encoder's.
    if (!device.failure().isEmpty() || file.error() != QFileDevice::NoError) {
        error = CannotWrite(path, device.failure().isEmpty() ? file.errorString() : device.failure());
        file.cancelWriting();
        return false;
    }
    if (!written || !FlushToDisk(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = CannotWrite(path, file.errorString());
        return false;
    }
    return true;
}

bool WriteBytes(QIODevice& device, QByteArrayView bytes, QString& error)
{
    if (device.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    error = QStringLiteral("The file cannot be written: %1.").arg(device.errorString());
    return false;
}

} // namespace tess

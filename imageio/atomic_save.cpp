#include "imageio/atomic_save.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tess {

bool SaveAtomically(const QString& path, const FileWriter& write, QString& error)
{
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("%1 is a folder.").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 cannot be written: %2.").arg(path, file.errorString());
        return false;
    }
    if (!write(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2.").arg(path, file.errorString());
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

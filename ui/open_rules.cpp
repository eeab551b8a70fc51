#include "ui/open_rules.h"

#include "imageio/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tess {

namespace {

bool IsRegularFile(const QString& path)
{
    struct stat status {};
    return !path.isEmpty() && FileStatus(path, status) && S_ISREG(status.st_mode);
}

bool HasHiddenName(const QString& path) { return QFileInfo(path).fileName().startsWith(QLatin1Char('.')); }

} // namespace

bool IsOrdinaryFile(const QString& path) { return IsRegularFile(path) && !HasHiddenName(path); }

bool IsHiddenFile(const QString& path) { return IsRegularFile(path) && HasHiddenName(path); }

QString InitialFolder(bool& firstDialogDone, const QString& appFolder)
{
    if (firstDialogDone)
        return {};
    firstDialogDone = true;
    if (const QFileInfo program(appFolder); program.isDir() && program.isWritable())
        return appFolder;
    // A first save into a folder the user may not write to would fail.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace tess

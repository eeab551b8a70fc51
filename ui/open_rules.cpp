#include "ui/open_rules.h"

#include "imageio/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tess {

bool IsOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat status {};
    return FileStatus(path, status) && S_ISREG(status.st_mode) && !QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
}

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

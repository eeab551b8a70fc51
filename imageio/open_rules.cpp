/*
 * Tests whether a path names a plain, non-hidden file, and picks a dialog's starting folder.
 */
#include "imageio/open_rules.h"

#include <QFileInfo>

namespace tess {

bool IsOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

// The caller keeps the flag: once set, the result is empty.
QString InitialFolder(bool& firstDialogDone, const QString& appFolder)
{
    if (firstDialogDone)
        return {};
    firstDialogDone = true;
    return appFolder;
}

} // namespace tess

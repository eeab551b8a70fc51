#include "ui/data_files.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace tess {

namespace {

// Relative to the program's folder, in the order they are tried: the build tree puts the
// files beside the program; an install puts them in its data folder, whose place from the
// program's folder the build is told (TESSELLARY_DATA_FROM_PROGRAM, "../share/tessellary"
// for the usual layout).
constexpr std::array kDataFolders{".", TESSELLARY_DATA_FROM_PROGRAM};

} // namespace

QString DataFilePath(const QString& programFolder, const QString& name)
{
    const QDir program(programFolder);
    const auto pathIn = [&](const char* folder) {
        return QDir::cleanPath(program.filePath(QLatin1String(folder) + QLatin1Char('/') + name));
    };
    for (const char* folder : kDataFolders)
        if (const QString path = pathIn(folder); QFileInfo::exists(path))
            return path;
    return pathIn(kDataFolders.front());
}

} // namespace tess

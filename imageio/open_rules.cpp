#include "imageio/open_rules.h"

#include <QFileInfo>
#include <QStringList>

namespace tess {

QString OpenFilter()
{
    static const char* const kPieces[] = {
        "All supported formats|*.bmp;*.dib;*.emf;*.gif;*.jpeg;*.jpg;*.pcd;*.pcx;*.png;*.rle;*.tga;*.targa;*.tif;"
        "*.tiff;*.wbmp;*.wmf|",
        "Bitmaps (*.bmp;*.dib;*.rle;*.wbmp)|*.bmp;*.dib;*.rle;*.wbmp;|",
        "GIF images (*.gif)|*.gif;|",
        "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg;|",
        "Kodak Photo-CD (*.pcd)|*.pcd;|",
        "Metafiles (*.emf;*.wmf)|*.emf;*.wmf;|",
        "Portable network graphics (*.png)|*.png;|",
        "Targa images (*.tga;*.targa)|*.tga;*.targa;|",
        "TIFF images (*.tif;*.tiff)|*.tif;*.tiff;|",
        "ZSoft Paintbrush (*.pcx)|*.pcx;|",
    };
    QString filter;
    for (const char* piece : kPieces)
        filter += QLatin1String(piece);
    return filter;
}

bool IsOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

QString InitialFolder(bool& firstDialogDone, const QString& appFolder)
{
    if (firstDialogDone)
        return {};
    firstDialogDone = true;
    return appFolder;
}

} // namespace tess

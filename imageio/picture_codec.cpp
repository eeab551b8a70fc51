#include "imageio/picture_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/picture_decoder.h"
#include "imageio/viewer_colours.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <new>

namespace tess {
namespace {

const QString kNoClipboardPicture = QStringLiteral("The clipboard holds no picture.");

} // namespace

PictureResult LoadPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PictureFailure(QStringLiteral("%1 does not exist.").arg(path));
    if (!info.isFile()) // a folder, a device or a pipe, which could block the read
        return PictureFailure(QStringLiteral("%1 is not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PictureFailure(QStringLiteral("%1 cannot be opened: %2.").arg(path, file.errorString()));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return PictureFailure(QStringLiteral("There is not enough memory to read %1.").arg(path));
    }
    if (file.error() != QFileDevice::NoError)
        return PictureFailure(QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString()));
    return DecodePicture(bytes, info.suffix());
}

// The encoded forms on the clipboard come first, since their declared size is checked
// before they are decoded; then a picture Qt already holds decoded.
PictureResult PastePicture()
{
    if (!qGuiApp)
        return PictureFailure(QStringLiteral("The clipboard cannot be reached."));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return PictureFailure(kNoClipboardPicture);
    QString firstError;
    for (const QString& type : data->formats()) {
        if (!type.startsWith(QStringLiteral("image/")))
            continue;
        PictureResult decoded = DecodePicture(data->data(type), {});
        if (decoded)
            return decoded;
        if (firstError.isEmpty())
            firstError = decoded.error;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (QString refusal = SizeRefusal(image.width(), image.height()); !refusal.isEmpty())
            return PictureFailure(refusal);
        QImage shown = AsViewersShow(image);
        if (shown.isNull())
            return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
        return {shown, {}};
    }
    return PictureFailure(firstError.isEmpty() ? kNoClipboardPicture : firstError);
}

QString SavePicture(const QImage& picture, const QString& path, const SaveFormat& format)
{
    if (picture.isNull())
        return QStringLiteral("There is no picture to save.");
    if (picture.width() > format.maxSide || picture.height() > format.maxSide)
        return QStringLiteral("A %1 file holds at most %2 pixels a side.")
            .arg(QLatin1StringView(format.code))
            .arg(format.maxSide);
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    const auto write = [&](QIODevice& device, QString& why) { return format.write(rgb32, device, why); };
    QString error;
    if (SaveAtomically(path, write, error))
        return {};
    // Empty text means success to the caller, so a failure always carries a reason.
    if (error.isEmpty())
        error = QStringLiteral("The %1 file cannot be written.").arg(QLatin1StringView(format.code));
    return error;
}

} // namespace tess

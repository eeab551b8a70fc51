#include "imageio/picture_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/available_memory.h"
#include "imageio/decode_budget.h"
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

// The header decides first whether the decode fits in the memory there is.
PictureResult DecodeWithinMemory(const QByteArray& bytes, QStringView suffix)
{
    if (QString refusal = DecodeMemoryRefusal(bytes, suffix, AvailableMemoryBytes()); !refusal.isEmpty())
        return PictureFailure(refusal);
    return DecodePicture(bytes, suffix);
}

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
    // Mapped, the file costs no memory of its own: the header is read first, and the
    // decoder reads only the pages it needs. The mapping lives as long as `file`.
    const qint64 size = file.size();
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr)
        return DecodeWithinMemory(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size), info.suffix());
    // Where the file system cannot map it, the file is read.
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return PictureFailure(QStringLiteral("There is not enough memory to read %1.").arg(path));
    }
    if (file.error() != QFileDevice::NoError)
        return PictureFailure(QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString()));
    return DecodeWithinMemory(bytes, info.suffix());
}

// The encoded forms on the clipboard in the formats the program lists come first, each
// held to the memory there is before it is decoded. Qt's clipboard would decode any
// form it has a plug-in for, unchecked, when asked for a picture; so it is asked only
// when every encoded form has passed the same check (or there is none: a picture held
// in this process, already decoded).
PictureResult PastePicture()
{
    if (!qGuiApp)
        return PictureFailure(QStringLiteral("The clipboard cannot be reached."));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return PictureFailure(kNoClipboardPicture);
    QString firstError;
    const auto note = [&firstError](const QString& error) {
        if (firstError.isEmpty())
            firstError = error;
    };
    for (const QString& type : data->formats()) {
        if (!type.startsWith(QStringLiteral("image/")))
            continue;
        const QByteArray bytes = data->data(type);
        if (!bytes.isEmpty() && !IdentifyPicture(bytes, {})) {
            if (QString refusal = ForeignPictureRefusal(bytes, AvailableMemoryBytes()); !refusal.isEmpty())
                note(refusal);
            continue;
        }
        PictureResult decoded = DecodeWithinMemory(bytes, {});
        if (decoded)
            return decoded;
        note(decoded.error);
    }
    if (!firstError.isEmpty())
        return PictureFailure(firstError);
    if (!data->hasImage())
        return PictureFailure(kNoClipboardPicture);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (QString refusal = SizeRefusal(image.width(), image.height()); !refusal.isEmpty())
        return PictureFailure(image.isNull() ? QStringLiteral("The clipboard's picture cannot be decoded.") : refusal);
    QImage shown = AsViewersShow(image);
    if (shown.isNull())
        return PictureFailure(QStringLiteral("There is not enough memory for the clipboard's picture."));
    return {std::move(shown), {}};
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

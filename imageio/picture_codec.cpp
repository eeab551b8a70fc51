#include "imageio/picture_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/available_memory.h"
#include "imageio/decode_budget.h"
#include "imageio/picture_decoder.h"
#include "imageio/viewer_colours.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QThread>

#include <algorithm>

#include <mutex>
#include <new>

namespace tess {
namespace {

const QString kNoClipboardPicture = QStringLiteral("The clipboard holds no picture.");

// Qt finds its image plug-ins once, on their first use, and one it could not load then
// (memory was short) stays unknown until the program ends: every later JPEG or TIFF
// would be "Unsupported image format". So the codec's first call loads them all, while
// memory is still to be had.
void LoadImagePlugins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadWrite);
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            QImageReader(&nothing, format).canRead();
        for (const QByteArray& format : QImageWriter::supportedImageFormats())
            QImageWriter(&nothing, format).canWrite();
    });
}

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
    LoadImagePlugins();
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
    LoadImagePlugins();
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
    return SavePictureOnThreads(picture, path, format, 0);
}

QString SavePictureOnThreads(const QImage& picture, const QString& path, const SaveFormat& format, int threads)
{
    LoadImagePlugins();
    if (picture.isNull())
        return QStringLiteral("There is no picture to save.");
    if (picture.width() > format.maxSide || picture.height() > format.maxSide)
        return QStringLiteral("A %1 file holds at most %2 pixels a side.")
            .arg(QLatin1StringView(format.code))
            .arg(format.maxSide);
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    if (rgb32.isNull())
        return QStringLiteral("There is not enough memory to save the picture.");
    // An encoder that runs out of memory fails the save like any other failure; the
    // temporary file goes with it.
    const auto write = [&](QIODevice& device, QString& why) {
        try {
            return format.write(rgb32, device, threads > 0 ? threads : std::max(QThread::idealThreadCount(), 1), why);
        } catch (const std::bad_alloc&) {
            why = QStringLiteral("There is not enough memory to encode the %1 file.").arg(QLatin1StringView(format.code));
            return false;
        }
    };
    QString error;
    if (SaveAtomically(path, write, error))
        return {};
    // Empty text means success to the caller, so a failure always carries a reason.
    if (error.isEmpty())
        error = QStringLiteral("The %1 file cannot be written.").arg(QLatin1StringView(format.code));
    return error;
}

} // namespace tess

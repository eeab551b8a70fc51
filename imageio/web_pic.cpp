#include "imageio/web_pic.h"

#include "imageio/atomic_save.h"
#include "imageio/emf_encoder.h"
#include "imageio/magick_codec.h"
#include "imageio/picture_decoder.h"
#include "imageio/qt_codec.h"
#include "imageio/tga_rle.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <new>

namespace tess {
namespace {

// TGA and GIF keep width and height in 16-bit fields; their encoders would write a
// wrong size rather than refuse a larger picture.
bool FitsSixteenBits(const QImage& picture, const char* format, QString& lastError)
{
    constexpr int kMaxSide = 65535;
    if (picture.width() <= kMaxSide && picture.height() <= kMaxSide)
        return true;
    lastError = QStringLiteral("A %1 file holds at most %2 pixels a side.").arg(QLatin1String(format)).arg(kMaxSide);
    return false;
}

const QString kNoClipboardPicture = QStringLiteral("The clipboard holds no picture.");

DecodedPicture ReadPictureFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return DecodeFailure(QStringLiteral("%1 does not exist.").arg(path));
    if (!info.isFile()) // a folder, a device or a pipe, which could block the read
        return DecodeFailure(QStringLiteral("%1 is not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DecodeFailure(QStringLiteral("%1 cannot be opened: %2.").arg(path, file.errorString()));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return DecodeFailure(QStringLiteral("There is not enough memory to read %1.").arg(path));
    }
    if (file.error() != QFileDevice::NoError)
        return DecodeFailure(QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString()));
    return DecodePicture(bytes, info.suffix());
}

// The encoded forms on the clipboard come first, since their declared size is checked
// before they are decoded; then a picture Qt already holds decoded.
DecodedPicture ClipboardPicture()
{
    if (!qGuiApp)
        return DecodeFailure(QStringLiteral("The clipboard cannot be reached."));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return DecodeFailure(kNoClipboardPicture);
    QString firstError;
    for (const QString& type : data->formats()) {
        if (!type.startsWith(QStringLiteral("image/")))
            continue;
        DecodedPicture decoded = DecodePicture(data->data(type), {});
        if (!decoded.picture.isNull())
            return decoded;
        if (firstError.isEmpty())
            firstError = decoded.error;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (QString refusal = SizeRefusal(image.width(), image.height()); !refusal.isEmpty())
            return DecodeFailure(refusal);
        return {image.convertToFormat(QImage::Format_RGB32), {}};
    }
    return DecodeFailure(firstError.isEmpty() ? kNoClipboardPicture : firstError);
}

// Keeps a decoded picture as the current one, or its reason as the last error.
bool Keep(const DecodedPicture& decoded, QImage& picture, QString& lastError)
{
    if (decoded.picture.isNull()) {
        lastError = decoded.error;
        return false;
    }
    picture = decoded.picture;
    lastError.clear();
    return true;
}

bool Save(const QImage& picture, const QString& path, const FileWriter& write, QString& lastError)
{
    if (picture.isNull()) {
        lastError = QStringLiteral("There is no picture to save.");
        return false;
    }
    if (!SaveAtomically(path, write, lastError))
        return false;
    lastError.clear();
    return true;
}

FileWriter QtWriter(const QImage& picture, const QtWriteSettings& settings)
{
    return [&picture, settings](QIODevice& device, QString& error) {
        return WriteWithQt(picture, device, settings, error);
    };
}

// For the encoders that hand back the whole file in memory.
template <class Encode> FileWriter BytesWriter(Encode encode)
{
    return [encode](QIODevice& device, QString& error) {
        const QByteArray bytes = encode(error);
        if (bytes.isEmpty())
            return false;
        if (device.write(bytes) == bytes.size())
            return true;
        error = QStringLiteral("The file cannot be written: %1.").arg(device.errorString());
        return false;
    };
}

} // namespace

bool WebPic::LoadFromFile(const QString& path)
{
    return Keep(ReadPictureFile(path), picture_, lastError_);
}

bool WebPic::PasteFromClipboard()
{
    return Keep(ClipboardPicture(), picture_, lastError_);
}

void WebPic::SetPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
}

bool WebPic::SaveAsJPG(const QString& path, int quality, bool progressive)
{
    return Save(picture_, path, QtWriter(picture_, {"jpeg", quality, progressive}), lastError_);
}

bool WebPic::SaveAsBMP(const QString& path)
{
    return Save(picture_, path, QtWriter(picture_, {"bmp"}), lastError_);
}

bool WebPic::SaveAsPNG(const QString& path)
{
    return Save(picture_, path, QtWriter(picture_, {"png"}), lastError_);
}

bool WebPic::SaveAsTIF(const QString& path)
{
    return Save(picture_, path, QtWriter(picture_, {"tiff"}), lastError_);
}

bool WebPic::SaveAsTGA(const QString& path, bool compressed)
{
    if (!FitsSixteenBits(picture_, "TGA", lastError_))
        return false;
    const QImage& picture = picture_;
    return Save(picture_, path, BytesWriter([&picture, compressed](QString& error) {
                    return compressed ? EncodeRleTga(picture, error) : EncodeUncompressedTga(picture, error);
                }),
                lastError_);
}

// The transparent colour is not used: a texture is opaque, and the program passes
// black, which would punch holes into every dark texture.
bool WebPic::SaveAsGIF(const QString& path, bool interlaced, int, int, int)
{
    if (!FitsSixteenBits(picture_, "GIF", lastError_))
        return false;
    const QImage& picture = picture_;
    return Save(picture_, path,
                BytesWriter([&picture, interlaced](QString& error) { return EncodeGif(picture, interlaced, error); }),
                lastError_);
}

bool WebPic::SaveAsEMF(const QString& path)
{
    const QImage& picture = picture_;
    return Save(picture_, path,
                [&picture](QIODevice& device, QString& error) { return WriteEmf(picture, device, error); },
                lastError_);
}

} // namespace tess

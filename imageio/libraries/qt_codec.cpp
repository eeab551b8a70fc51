#include "imageio/libraries/qt_codec.h"

#include "engine/loop_pool.h"
#include "imageio/libraries/library_messages.h"
#include "imageio/run/block_pictures.h"
#include "imageio/viewer_colours.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tess {
namespace {

// Qt refuses to allocate more than this many MiB for one decoded picture. The largest
// picture we accept may decode to 8 bytes a pixel (16-bit RGBA PNG), so the limit must
// cover that much.
constexpr int kAllocationLimitMiB = int(kMaxTransferPixels * 8 / (1024 * 1024) + 1);

void RaiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMiB); });
}

// The library's own message says more than Qt's summary ("Unknown error", "Unable to
// read image data").
QString Reason(const LibraryMessages& messages, const QString& qtReason)
{
    const QString library = messages.first();
    return library.isEmpty() ? qtReason : library;
}

// The bytes as a device that stops giving them once the thread's stop check
// (loop_pool.h) says so: Qt's readers take a failed read as the end of their decode.
class StoppableBuffer : public QBuffer {
protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return RunGoesOn() ? QBuffer::readData(data, maxSize) : -1;
    }
};

struct Reader {
    StoppableBuffer buffer;
    QImageReader reader;

    Reader(const QByteArray& bytes, const char* format, Orientation turn = Orientation::Applied)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
        // EXIF and TIFF orientation, as viewers apply them.
        reader.setAutoTransform(turn == Orientation::Applied);
    }
};

} // namespace

bool QtCanRead(const QByteArray& bytes, const char* format)
{
    const LibraryMessages quiet; // what a reader says of bytes it declines is no one's concern
    Reader r(bytes, format);
    return r.reader.canRead();
}

PictureResult DecodeWithQtAsStored(const QByteArray& bytes, const char* format, Orientation turn)
{
    RaiseAllocationLimit();
    const LibraryMessages messages; // the library's own words, where it has any
    Reader r(bytes, format, turn);
    const QSize size = r.reader.size();
    if (!size.isValid())
        return Failure{QStringLiteral("The %1 picture's header cannot be read: %2.")
                                  .arg(QString::fromLatin1(format).toUpper(), Reason(messages, r.reader.errorString()))};
    if (QString refusal = SizeRefusal(size.width(), size.height()); !refusal.isEmpty())
        return Failure{refusal};
    // Qt's readers decode into a picture handed to them when its size and format are
    // the ones they would make, so the pixels land in a picture block.
    QImage picture = NewBlockPicture(size.width(), size.height(), r.reader.imageFormat());
    if (!r.reader.read(&picture))
        picture = QImage();
    if (!RunGoesOn())
        return DecodeStopped();
    if (picture.isNull())
        return Failure{QStringLiteral("The %1 picture cannot be decoded: %2.")
                                  .arg(QString::fromLatin1(format).toUpper(), Reason(messages, r.reader.errorString()))};
    return picture;
}

PictureResult DecodeWithQt(const QByteArray& bytes, const char* format, Orientation turn, Colours colours)
{
    PictureResult decoded = DecodeWithQtAsStored(bytes, format, turn);
    if (!decoded)
        return decoded;
    return AsViewersShow(std::move(decoded.value), colours);
}

namespace {

// Qt's TIFF writer copies the picture in strips of up to 16 MiB and converts each; when
// a strip cannot be allocated it retries the same strip for ever. So the room for one
// strip, copied and converted, is taken and given back before the writer starts; when
// memory is that short, the save fails here instead.
bool RoomForTiffStrips(const QImage& picture)
{
    const qint64 strips = picture.sizeInBytes() / (qint64(16) << 20) + 1;
    const int stripHeight = int(std::max<qint64>(picture.height() / strips, 1));
    return !QImage(picture.width(), stripHeight * 2, picture.format()).isNull();
}

} // namespace

Done WriteWithQt(const QImage& picture, QIODevice& device, const char* format, int quality)
{
    if (std::strcmp(format, "tiff") == 0 && !RoomForTiffStrips(picture))
        return Failure{QStringLiteral("There is not enough memory to encode the TIFF file.")};
    const LibraryMessages messages;
    QImageWriter writer(&device, format);
    writer.setQuality(quality);
    if (writer.write(picture))
        return {};
    return Failure{QStringLiteral("The picture cannot be encoded: %1.").arg(Reason(messages, writer.errorString()))};
}

} // namespace tess

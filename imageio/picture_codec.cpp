#include "imageio/picture_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/available_memory.h"
#include "imageio/decode_budget.h"
#include "imageio/descriptor.h"
#include "imageio/file_names.h"
#include "imageio/picture_decoder.h"
#include "imageio/picture_formats.h"
#include "imageio/viewer_colours.h"

#include "common/usable_cores.h"
#include "engine/loop_pool.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // Asking what a reader supports makes its handler, so the plug-in loads, without
        // having it judge the empty buffer (the TGA handler would warn about the header).
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            QImageReader(&nothing, format).supportsOption(QImageIOHandler::Size);
        for (const QByteArray& format : QImageWriter::supportedImageFormats())
            QImageWriter(&nothing, format).canWrite();
    });
}

// The header decides first whether the decode fits in the memory there is.
PictureResult DecodeWithinMemory(const QByteArray& bytes, QStringView suffix, Colours colours = Colours::Shown)
{
    if (QString refusal = DecodeMemoryRefusal(bytes, suffix, AvailableMemoryBytes()); !refusal.isEmpty())
        return Failure{refusal};
    return DecodePicture(bytes, suffix, colours);
}

// Ordinary reads, never a mapping: a file another program shortens while it is decoded
// would end a mapping's reader with SIGBUS; a short read is only a failure, named.
constexpr qint64 kHeaderBytes = qint64(1) << 20;

// Read between two questions to the stop check (loop_pool.h).
constexpr qint64 kReadBytes = qint64(16) << 20;

// Reads on until `bytes` holds `size` bytes; a failure with the reason when the file ends
// sooner (it was shortened since it was opened) or the system refuses. The reason is a
// clause the caller puts into its own sentence; a stop is DecodeStopped's.
Done ReadInto(int fd, QByteArray& bytes, qint64 size)
{
    qint64 done = bytes.size();
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("there is not enough memory to hold it")};
    }
    while (done < size) {
        if (!RunGoesOn())
            return DecodeStopped();
        const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(std::min(size - done, kReadBytes)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure{SystemReason(errno)};
        if (n == 0)
            return Failure{QStringLiteral("it became shorter while it was read (another program changed it)")};
        done += n;
    }
    return {};
}

// Reads on until `bytes` holds `size` bytes or the stream ends: whether it ended, or
// the reason as a clause, as for ReadInto. `bytes` keeps what was read.
Result<bool> ReadStream(int fd, QByteArray& bytes, qint64 size)
{
    qint64 done = bytes.size();
    try {
        bytes.reserve(size); // exactly: growing by resize alone would take up to twice as much
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        bytes.resize(done);
        return Failure{QStringLiteral("there is not enough memory to hold it")};
    }
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            bytes.resize(done);
            return Failure{SystemReason(error)};
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(done);
    return done < size;
}

} // namespace

PictureResult LoadPicture(const QString& path, const DecodeClaim& claim, Colours colours)
{
    LoadImagePlugins();
    const QByteArray native = NativeFileName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return Failure{errno == ENOENT ? QStringLiteral("%1 does not exist.").arg(path)
                                              : QStringLiteral("%1 cannot be opened: %2.").arg(path, SystemReason(errno))};
    if (!S_ISREG(status.st_mode)) // a folder, a device or a pipe, which could block the read
        return Failure{QStringLiteral("%1 is not a file.").arg(path)};
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return Failure{QStringLiteral("%1 cannot be opened: %2.").arg(path, SystemReason(errno))};
    // What was opened is what was looked at: a name swapped for a pipe meanwhile is refused.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Failure{QStringLiteral("%1 is not a file.").arg(path)};
    const qint64 size = status.st_size;
    const QString suffix = QFileInfo(path).suffix();

    // The header first: a decode the memory cannot hold, with the file's own bytes
    // beside it, is refused before the body is read.
    const auto unreadable = [&path](const Done& read) {
        return read.kind == FailureKind::Cancelled
                   ? read.failure()
                   : Failure{QStringLiteral("%1 cannot be read: %2.").arg(path, read.error)};
    };
    QByteArray bytes;
    const qint64 headerSize = std::min(size, kHeaderBytes);
    if (const Done read = ReadInto(file.get(), bytes, headerSize); !read)
        return unreadable(read);
    if (claim) {
        if (const Done claimed = claim(DecodeNeedOf(bytes, suffix, size)); !claimed)
            return Failure{claimed.error};
    }
    if (size > headerSize) {
        if (QString refusal = HeaderRefusal(bytes, suffix, AvailableMemoryBytes(), size); !refusal.isEmpty())
            return Failure{refusal};
        if (const Done read = ReadInto(file.get(), bytes, size); !read)
            return unreadable(read);
    }
    // Rewritten while it was read, even to the same size, the bytes may be half old and
    // half new: a picture no one made.
    struct stat after {};
    if (::fstat(file.get(), &after) != 0 || after.st_size != status.st_size ||
        after.st_mtim.tv_sec != status.st_mtim.tv_sec || after.st_mtim.tv_nsec != status.st_mtim.tv_nsec)
        return Failure{QStringLiteral("%1 cannot be read: it changed while it was read (another program wrote it).")
                           .arg(path)};
    return DecodeWithinMemory(bytes, suffix, colours);
}

PictureResult LoadStandardInput(const DecodeClaim& claim, Colours colours)
{
    LoadImagePlugins();
    const auto unreadable = [](const QString& why) {
        return Failure{QStringLiteral("Standard input cannot be read: %1.").arg(why)};
    };
    QByteArray bytes;
    const Result<bool> header = ReadStream(STDIN_FILENO, bytes, kHeaderBytes);
    if (!header)
        return unreadable(header.error);
    if (bytes.isEmpty() || !IdentifyPicture(bytes, {}))
        return DecodePicture(bytes, {}); // refused at once, with the decoder's reason
    const bool ended = header.value;
    const std::uint64_t available = AvailableMemoryBytes();
    if (!ended) {
        if (QString refusal = HeaderRefusal(bytes, {}, available, 0); !refusal.isEmpty())
            return Failure{refusal};
    }
    const DecodeNeed need = DecodeNeedOf(bytes, {}, 0);
    if (claim) {
        if (const Done claimed = claim(need); !claimed)
            return Failure{claimed.error};
    }
    if (!ended) {
        // The stream's bytes are held beside the decode the header declares; a buffer
        // that would grow past what is left beside it is refused before it grows. It
        // doubles, and while it moves the old one is held too.
        const std::uint64_t room = available > need.peakBytes ? available - need.peakBytes : 0;
        for (bool done = false; !done;) {
            const qint64 more = std::max<qint64>(bytes.size(), kHeaderBytes);
            const std::uint64_t growing = 2 * std::uint64_t(bytes.size()) + std::uint64_t(more);
            if (growing > room)
                return Failure{NotEnoughMemory(QStringLiteral("open the picture"),
                                               QStringLiteral("reading more than %1 bytes from standard input")
                                                   .arg(bytes.size()),
                                               need.peakBytes + growing, available)};
            const Result<bool> read = ReadStream(STDIN_FILENO, bytes, bytes.size() + more);
            if (!read)
                return unreadable(read.error);
            done = read.value;
        }
    }
    return DecodeWithinMemory(bytes, {}, colours);
}

// The encoded forms on the clipboard in the formats the program lists come first, each
// held to the memory there is before it is decoded. Qt's clipboard would decode any
// form it has a plug-in for, unchecked, when asked for a picture; so it is asked only
// when every encoded form has passed the same check (or there is none: a picture held
// in this process, already decoded).
PictureResult PastePicture()
{
    if (!qGuiApp)
        return Failure{QStringLiteral("The clipboard cannot be reached.")};
    LoadImagePlugins();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return Failure{kNoClipboardPicture};
    QString firstError;
    const auto note = [&firstError](const QString& error) {
        if (firstError.isEmpty())
            firstError = error;
    };
    for (const QString& type : data->formats()) {
        if (!type.startsWith(QStringLiteral("image/")))
            continue;
        const QByteArray bytes = data->data(type);
        if (bytes.isEmpty()) { // offered, but nothing came: no file was involved
            note(QStringLiteral("The clipboard offers a %1 picture but gives no bytes for it.").arg(type));
            continue;
        }
        if (!IdentifyPicture(bytes, {})) {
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
        return Failure{firstError};
    if (!data->hasImage())
        return Failure{kNoClipboardPicture};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (QString refusal = SizeRefusal(image.width(), image.height()); !refusal.isEmpty())
        return Failure{image.isNull() ? QStringLiteral("The clipboard's picture cannot be decoded.") : refusal};
    PictureResult shown = AsViewersShow(image);
    if (!shown) // the only way it fails
        return Failure{QStringLiteral("There is not enough memory for the clipboard's picture.")};
    return shown;
}

namespace {

// The checks before a save, then the format's writer as a FileWriter, or the reason
// nothing can be written. `kept` is what the format keeps of the picture (the picture
// itself when it keeps everything); the writer refers to it.
// `fileInMemory`: the whole file is held in memory as it is written (EncodePicture).
Result<FileWriter> PrepareSave(const QImage& picture, const SaveFormat& format, const SaveOptions& options,
                               QImage& kept, bool fileInMemory)
{
    LoadImagePlugins();
    if (picture.isNull())
        return Failure{QStringLiteral("There is no picture to save.")};
    const int width = picture.width(), height = picture.height();
    if (QString refusal = SaveSizeRefusal(format, width, height, picture.format()); !refusal.isEmpty())
        return Failure{refusal};
    // Counted before the copy and the writer take anything: a writer that finds no memory
    // half-way may not be able to say so (GraphicsMagick ends the program), and where the
    // system promises memory it does not have, the process would be killed instead.
    const std::uint64_t need = SaveMemoryBytes(format, width, height, picture.format(), fileInMemory);
    std::uint64_t available = AvailableMemoryBytes();
    if (need > available) {
        ReturnFreeMemory();
        available = AvailableMemoryBytes();
    }
    if (need > available)
        return Failure{NotEnoughMemory(QStringLiteral("save the texture"),
                                       QStringLiteral("writing %1 x %2 pixels as %3")
                                           .arg(width)
                                           .arg(height)
                                           .arg(QLatin1StringView(format.code)),
                                       need, available)};
    kept = EightBitCopy(picture, format.keeps);
    if (kept.isNull())
        return Failure{QStringLiteral("There is not enough memory to save the picture.")};
    const bool chosen = options.compression && Offers(format, *options.compression);
    const WriteSettings settings{options.quality > 0 ? options.quality : format.quality, ThreadsFor(options.threads),
                                 chosen ? *options.compression : DefaultCompression(format)};
    // An encoder that runs out of memory fails the save like any other failure; the
    // temporary file goes with it.
    return FileWriter([&kept, &format, settings](QIODevice& device) -> Done {
        try {
            return format.write(kept, device, settings);
        } catch (const std::bad_alloc&) {
            return Failure{QStringLiteral("There is not enough memory to encode the %1 file.")
                               .arg(QLatin1StringView(format.code))};
        }
    });
}

// PrepareSave, and a failure when memory runs out even for its own words.
Result<FileWriter> PrepareSaveWithinMemory(const QImage& picture, const SaveFormat& format,
                                           const SaveOptions& options, QImage& kept, bool fileInMemory)
{
    try {
        return PrepareSave(picture, format, options, kept, fileInMemory);
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("There is not enough memory to save the picture."), FailureKind::OutOfMemory};
    }
}

} // namespace

Done SavePicture(const QImage& picture, const QString& path, const SaveFormat& format, const SaveOptions& options)
{
    QImage kept;
    const Result<FileWriter> write = PrepareSaveWithinMemory(picture, format, options, kept, false);
    if (!write)
        return Failure{write.error};
    return SaveAtomically(path, write.value);
}

Result<QByteArray> EncodePicture(const QImage& picture, const SaveFormat& format, const SaveOptions& options)
{
    QImage kept;
    const Result<FileWriter> write = PrepareSaveWithinMemory(picture, format, options, kept, true);
    if (!write)
        return Failure{write.error};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (const Done written = write.value(buffer); !written)
        return Failure{written.error};
    return bytes;
}

} // namespace tess

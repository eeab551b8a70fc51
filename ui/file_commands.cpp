#include "ui/file_commands.h"

#include "common/base_name.h"
#include "engine/loop_pool.h"
#include "ui/open_rules.h"
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "imageio/picture_formats.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace tess {
namespace {

const QString kErrorTitle = QStringLiteral("Error");

} // namespace

FileCommands::FileCommands(const ProgramState& shared, FileDialogAnswer dialog, ShowMessage message, QObject* parent)
    : QObject(parent), shared_(shared), dialog_(std::move(dialog)), message_(std::move(message))
{
    connect(&saveWatcher_, &QFutureWatcherBase::finished, this, &FileCommands::finishSave);
}

std::optional<QString> FileCommands::chooseFile()
{
    dialog_.filter = OpenFilter();
    dialog_.confirmOverwrite = false;
    dialog_.initialFolder = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.appFolder));
    std::optional<QString> name = dialog_.showOpen();
    if (name)
        name = ExistingFileName(*name);
    // A choice in the dialog that is no ordinary file is taken as no choice at all; a
    // hidden file, which the user can see only by asking the dialog for it, is named.
    if (name && IsHiddenFile(*name))
        message_({MessageIcon::Information, kErrorTitle,
                  QStringLiteral("Unable to open ") + QFileInfo(*name).fileName(),
                  QStringLiteral("Its name begins with \".\", so it is a hidden file, and hidden files are not "
                                 "opened. Rename it to open it.")});
    if (name && !IsOrdinaryFile(*name))
        return std::nullopt;
    return name;
}

// What the worker hands back: the picture or why not, and the file's identity.
struct FileCommands::Decoded {
    QString name;
    PictureResult picture;
    std::optional<FileIdentity> identity;
};

// Set by Esc, asked by the decode on the worker.
struct FileCommands::OpenStop : StopCheck {
    std::atomic<bool> stopped{false};
    bool goOn() override { return !stopped.load(std::memory_order_relaxed); }
};

bool FileCommands::open(const QString& name)
{
    if (name.isEmpty() || opening_)
        return false;
    auto* watcher = new QFutureWatcher<Decoded>(this);
    opening_ = watcher;
    openStop_ = std::make_shared<OpenStop>();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (opening_ == watcher) // not left by stopOpening()
            finishOpen(watcher->result());
        else
            emit leftOpenEnded();
    });
    // Qt's dialog, its command line and its URLs turn a byte that is not UTF-8 into
    // U+FFFD; the file meant is found again where it can be told apart.
    watcher->setFuture(QtConcurrent::run([name, stop = openStop_] {
        const ScopedStopCheck named(stop.get());
        const QString existing = ExistingFileName(name);
        Decoded decoded{name, LoadPicture(existing), std::nullopt};
        struct stat status {};
        if (decoded.picture && FileStatus(existing, status))
            decoded.identity.emplace(status.st_dev, status.st_ino);
        return decoded;
    }));
    return true;
}

void FileCommands::stopOpening()
{
    if (!opening_)
        return;
    opening_ = nullptr;
    openStop_->stopped = true;
    emit openFinished();
}

void FileCommands::finishOpen(const Decoded& decoded)
{
    opening_ = nullptr;
    if (!decoded.picture) {
        const QString fileName = QFileInfo(decoded.name).fileName();
        message_({MessageIcon::Critical, kErrorTitle,
                  QStringLiteral("Unable to open ") + (fileName.isEmpty() ? decoded.name : fileName),
                  decoded.picture.error});
    } else {
        openFile_ = decoded.identity;
        opened_ = NewInput{decoded.picture.value, decoded.name.toStdString()};
    }
    emit openFinished();
}

std::optional<NewInput> FileCommands::paste()
{
    PictureResult pasted = PastePicture();
    if (!pasted) {
        message_({MessageIcon::Information, kErrorTitle,
                  QStringLiteral("The clipboard holds no picture the program can use"), pasted.error});
        return std::nullopt;
    }
    openFile_.reset();
    return NewInput{std::move(pasted.value), "Clipboard"};
}

std::optional<FileCommands::SaveTarget> FileCommands::chooseSaveTarget(const QImage& texture, const SaveFormat& format)
{
    if (texture.isNull()) {
        message_({MessageIcon::Information, kErrorTitle, QStringLiteral("Please create the texture before you save it"),
                  {}});
        return std::nullopt;
    }
    // Told before the user picks a name, as the save itself would tell it.
    if (const QString refusal = SaveSizeRefusal(format, texture.width(), texture.height(), texture.format());
        !refusal.isEmpty()) {
        message_({MessageIcon::Critical, kErrorTitle, QStringLiteral("Unable to save to ") + QLatin1String(format.code),
                  refusal});
        return std::nullopt;
    }
    dialog_.fileName = QString::fromStdString(GetBaseName(shared_.inputName));
    dialog_.confirmOverwrite = true;
    dialog_.initialFolder = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.appFolder));
    dialog_.filter = QLatin1String(format.filter);
    dialog_.defaultSuffix = QLatin1String(format.extension);
    // The dialog proposes the open picture's own name; the texture never takes its place.
    for (;;) {
        const std::optional<QString> path = dialog_.showSave();
        if (!path)
            return std::nullopt;
        const QString target = ExistingFileName(*path);
        if (!isOpenPicture(target))
            return SaveTarget{target, &format};
        message_({MessageIcon::Information, kErrorTitle,
                  QFileInfo(target).fileName() + QStringLiteral(" is the picture being worked on"),
                  QStringLiteral("Choose another name for the texture.")});
        dialog_.fileName = QFileInfo(target).fileName();
        dialog_.initialFolder = QFileInfo(target).absolutePath();
    }
}

bool FileCommands::isOpenPicture(const QString& path) const
{
    struct stat status {};
    return openFile_ && FileStatus(path, status) && status.st_dev == openFile_->first &&
           status.st_ino == openFile_->second;
}

bool FileCommands::save(const QImage& texture, const SaveFormat& format)
{
    if (saving_)
        return false; // one save at a time: the window waits for the first
    saving_ = chooseSaveTarget(texture, format);
    if (!saving_)
        return false;
    saveWatcher_.setFuture(QtConcurrent::run(
        [texture, target = *saving_] { return SavePicture(texture, target.path, *target.format); }));
    return true;
}

void FileCommands::finishSave()
{
    const SaveTarget target = *std::exchange(saving_, std::nullopt);
    if (const Done saved = saveWatcher_.result(); !saved)
        message_({MessageIcon::Critical, kErrorTitle,
                  QStringLiteral("Unable to save to ") + QLatin1String(target.format->code), saved.error});
    emit saveFinished();
}

// Qt offers the picture to other programs as PNG, BMP and its own image format, encoded
// when a program asks. Its PNG writer keeps to libpng's default limit of 1000000 pixels
// a side and would hand over no bytes at all for a longer picture, so such a texture is
// refused here, and the clipboard keeps what it had. A 16-bit or transparent texture
// also goes on as the program's own PNG at its depth with its alpha, made now: Qt's
// conversions for other programs may bring it to 8 bits. When that PNG cannot be made,
// the copy fails as a whole and the clipboard keeps what it had.
void FileCommands::copy(const QImage& texture)
{
    constexpr int kClipboardSide = 1000000;
    if (texture.isNull())
        return;
    const auto fail = [this](const QString& why) {
        message_({MessageIcon::Critical, kErrorTitle, QStringLiteral("Unable to copy the texture"), why});
    };
    if (texture.width() > kClipboardSide || texture.height() > kClipboardSide) {
        fail(QStringLiteral("The clipboard takes pictures of at most %1 pixels a side; the texture is %2 x %3. "
                            "Save it as PNG instead.")
                 .arg(kClipboardSide)
                 .arg(texture.width())
                 .arg(texture.height()));
        return;
    }
    auto data = std::make_unique<QMimeData>();
    data->setImageData(texture);
    if (texture.format() != QImage::Format_RGB32) { // 8-bit opaque is all Qt's own forms need
        const Result<QByteArray> png = EncodePicture(texture, *FindSaveFormat(u"PNG"), {});
        if (!png)
            return fail(png.error);
        data->setData(QStringLiteral("image/png"), png.value);
    }
    QGuiApplication::clipboard()->setMimeData(data.release());
}

} // namespace tess

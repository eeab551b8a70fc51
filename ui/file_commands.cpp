#include "ui/file_commands.h"

#include "common/base_name.h"
#include "engine/loop_pool.h"
#include "ui/open_rules.h"
#include "imageio/file_names.h"
#include "imageio/material_names.h"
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

QStringList FileCommands::chooseFiles(bool several)
{
    dialog_.filter = OpenFilter();
    dialog_.confirmOverwrite = false;
    dialog_.initialFolder = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.appFolder));
    QStringList names = several ? dialog_.showOpenSeveral() : QStringList();
    if (!several)
        if (const std::optional<QString> name = dialog_.showOpen())
            names << *name;
    for (QString& name : names) {
        name = ExistingFileName(name);
        // A choice in the dialog that is no ordinary file is taken as no choice at all; a
        // hidden file, which the user can see only by asking the dialog for it, is named.
        if (IsHiddenFile(name))
            message_({MessageIcon::Information, kErrorTitle,
                      QStringLiteral("Unable to open ") + QFileInfo(name).fileName(),
                      QStringLiteral("Its name begins with \".\", so it is a hidden file, and hidden files are not "
                                     "opened. Rename it to open it.")});
        if (!IsOrdinaryFile(name))
            return {};
    }
    return names;
}

// What the worker hands back for each file: the picture or why not, and the file's identity.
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

bool FileCommands::open(const QStringList& names, const std::vector<Colours>& colours)
{
    if (names.isEmpty() || names.contains(QString()) || colours.size() != std::size_t(names.size()) || opening_)
        return false;
    auto* watcher = new QFutureWatcher<std::vector<Decoded>>(this);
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
    // U+FFFD; the file meant is found again where it can be told apart. The first that
    // cannot be decoded ends the open: none of the pictures comes in.
    watcher->setFuture(QtConcurrent::run([names, colours, stop = openStop_] {
        const ScopedStopCheck named(stop.get());
        std::vector<Decoded> decoded;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString existing = ExistingFileName(name);
            decoded.push_back({name, LoadPicture(existing, {}, colours[std::size_t(i)]), std::nullopt});
            struct stat status {};
            if (decoded.back().picture && FileStatus(existing, status))
                decoded.back().identity.emplace(status.st_dev, status.st_ino);
            if (!decoded.back().picture)
                break;
        }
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

void FileCommands::finishOpen(const std::vector<Decoded>& decoded)
{
    opening_ = nullptr;
    std::vector<NewInput> opened;
    for (const Decoded& file : decoded) {
        if (!file.picture) {
            const QString fileName = QFileInfo(file.name).fileName();
            message_({MessageIcon::Critical, kErrorTitle,
                      QStringLiteral("Unable to open ") + (fileName.isEmpty() ? file.name : fileName),
                      file.picture.error});
            emit openFinished();
            return;
        }
        opened.push_back({file.picture.value, file.name, file.identity});
    }
    opened_ = std::move(opened);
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
    return NewInput{std::move(pasted.value), QStringLiteral("Clipboard"), std::nullopt};
}

std::optional<FileCommands::SaveTarget> FileCommands::chooseSaveTarget(const Document& document,
                                                                       const SaveFormat& format)
{
    if (!document.hasTexture()) {
        message_({MessageIcon::Information, kErrorTitle, QStringLiteral("Please create the texture before you save it"),
                  {}});
        return std::nullopt;
    }
    // Told before the user picks a name, as the save itself would tell it.
    for (const DocumentMap& map : document.maps()) {
        const QImage& texture = map.texture.held;
        if (const QString refusal = SaveSizeRefusal(format, texture.width(), texture.height(), texture.format());
            !refusal.isEmpty()) {
            message_({MessageIcon::Critical, kErrorTitle,
                      QStringLiteral("Unable to save to ") + QLatin1String(format.code), refusal});
            return std::nullopt;
        }
    }
    // Two maps of one role in their names would share a file, whatever name is chosen.
    const std::vector<DocumentMap>& maps = document.maps();
    for (std::size_t i = 0; document.isMaterial() && i < maps.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SavedEnding(maps[j]) == SavedEnding(maps[i])) {
                message_({MessageIcon::Information, kErrorTitle,
                          QStringLiteral("The maps %1 and %2 would both be saved with the ending %3")
                              .arg(QFileInfo(maps[j].name).fileName(), QFileInfo(maps[i].name).fileName(),
                                   SavedEnding(maps[i])),
                          QStringLiteral("Give one of them another role.")});
                return std::nullopt;
            }
    // A material's name is its maps' stem, which each map's ending follows.
    const std::optional<MapName> named = document.isMaterial() ? MapNameOf(document.maps().front().name) : std::nullopt;
    dialog_.fileName = named ? QFileInfo(named->stem).fileName() : QString::fromStdString(GetBaseName(shared_.inputName));
    // The name chosen for a material is not itself written; its maps' names are checked below.
    dialog_.confirmOverwrite = !document.isMaterial();
    dialog_.initialFolder = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.appFolder));
    dialog_.filter = QLatin1String(format.filter);
    dialog_.defaultSuffix = QLatin1String(format.extension);
    // The dialog proposes the open picture's own name; the texture never takes its place.
    for (;;) {
        const std::optional<QString> path = dialog_.showSave();
        if (!path)
            return std::nullopt;
        const QString target = ExistingFileName(*path);
        SaveTarget chosen{{}, &format};
        for (const DocumentMap& map : document.maps())
            chosen.files.push_back(
                {document.isMaterial() ? MapOutputName(target, SavedEnding(map), QLatin1String(format.extension))
                                       : target,
                 map.texture.held});
        const QString refusal = targetRefusal(document, chosen.files);
        if (refusal.isEmpty())
            return chosen;
        message_({MessageIcon::Information, kErrorTitle, refusal,
                  QStringLiteral("Choose another name for the texture.")});
        dialog_.fileName = QFileInfo(target).fileName();
        dialog_.initialFolder = QFileInfo(target).absolutePath();
    }
}

// Why the textures cannot go to `files`: one of them is an open picture's file, or a
// material's map would replace a file; empty when they can.
QString FileCommands::targetRefusal(const Document& document, const std::vector<SavedFile>& files) const
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i].path).fileName();
        struct stat status {};
        if (FileStatus(files[i].path, status))
            for (const DocumentMap& map : document.maps())
                if (map.file && status.st_dev == map.file->first && status.st_ino == map.file->second)
                    return name + QStringLiteral(" is the picture being worked on");
        if (document.isMaterial() && QFileInfo::exists(files[i].path))
            return name + QStringLiteral(" already exists");
    }
    return {};
}

bool FileCommands::save(const Document& document, const SaveFormat& format)
{
    if (saving_)
        return false; // one save at a time: the window waits for the first
    saving_ = chooseSaveTarget(document, format);
    if (!saving_)
        return false;
    // Map by map; the first that fails ends the save, named when there are several.
    saveWatcher_.setFuture(QtConcurrent::run([target = *saving_]() -> Done {
        for (const SavedFile& file : target.files)
            if (const Done saved = SavePicture(file.texture, file.path, *target.format); !saved)
                return Failure{target.files.size() > 1 ? QFileInfo(file.path).fileName() + QStringLiteral(": ") + saved.error
                                                       : saved.error};
        return {};
    }));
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

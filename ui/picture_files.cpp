#include "ui/picture_files.h"

#include "common/base_name.h"
#include "ui/open_rules.h"
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "imageio/picture_formats.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace tess {
namespace {

const QString kErrorTitle = QStringLiteral("Error");

} // namespace

PictureFiles::PictureFiles(const PublicDim& shared, FileDialogAnswer dialog, ShowMessage message)
    : shared_(shared), dialog_(std::move(dialog)), message_(std::move(message))
{
}

std::optional<QString> PictureFiles::chooseFile()
{
    dialog_.Filter = OpenFilter();
    dialog_.Flags = CommonDialog::kHideReadOnly;
    dialog_.InitDir = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.AppFolder));
    std::optional<QString> name = dialog_.ShowOpen();
    if (name)
        name = ExistingFileName(*name);
    // A choice in the dialog that is no ordinary file is taken as no choice at all.
    if (name && !IsOrdinaryFile(*name))
        return std::nullopt;
    return name;
}

std::optional<NewInput> PictureFiles::open(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // Qt's dialog, its command line and its URLs turn a byte that is not UTF-8 into
    // U+FFFD; the file meant is found again where it can be told apart.
    PictureResult decoded = LoadPicture(ExistingFileName(name));
    if (!decoded) {
        const QString fileName = QFileInfo(name).fileName();
        message_({MessageIcon::Critical, kErrorTitle,
                  QStringLiteral("Unable to open ") + (fileName.isEmpty() ? name : fileName), decoded.error});
        return std::nullopt;
    }
    return NewInput{std::move(decoded.picture), name.toStdString()};
}

std::optional<NewInput> PictureFiles::paste()
{
    PictureResult pasted = PastePicture();
    if (!pasted) {
        message_({MessageIcon::Information, kErrorTitle,
                  QStringLiteral("The clipboard holds no picture the program can use"), pasted.error});
        return std::nullopt;
    }
    return NewInput{std::move(pasted.picture), "Clipboard"};
}

std::optional<SaveTarget> PictureFiles::chooseSaveTarget(const QImage& texture, QStringView code)
{
    if (texture.isNull()) {
        message_({MessageIcon::Information, kErrorTitle, QStringLiteral("Please create the texture before you save it"),
                  {}});
        return std::nullopt;
    }
    dialog_.FileName = QString::fromStdString(GetBaseName(shared_.InputName));
    dialog_.Flags = CommonDialog::kOverwritePrompt;
    dialog_.InitDir = InitialFolder(firstDialogDone_, QString::fromStdString(shared_.AppFolder));
    const SaveFormat* format = FindSaveFormat(code);
    if (!format)
        return std::nullopt;
    dialog_.Filter = QLatin1String(format->filter);
    dialog_.DefaultExt = QLatin1String(format->extension);
    const std::optional<QString> path = dialog_.ShowSave();
    if (!path)
        return std::nullopt;
    return SaveTarget{ExistingFileName(*path), format};
}

void PictureFiles::saved(const SaveTarget& target, const QString& error)
{
    if (!error.isEmpty())
        message_({MessageIcon::Critical, kErrorTitle,
                  QStringLiteral("Unable to save to ") + QLatin1String(target.format->code), error});
}

void PictureFiles::copy(const QImage& texture)
{
    // Qt offers the picture to other programs as PNG, BMP and its own image format.
    if (!texture.isNull())
        QGuiApplication::clipboard()->setImage(texture);
}

} // namespace tess

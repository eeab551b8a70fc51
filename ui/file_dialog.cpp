#include "ui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <memory>

namespace tess {
namespace {

// Every column of the detailed list as wide as what it shows, the name at most half the
// list (a longer one is elided), the last column stretched over the room left.
void fitColumns(QTreeView& view)
{
    const int columns = view.header()->count();
    for (int column = 0; column + 1 < columns; ++column)
        view.resizeColumnToContents(column);
    if (columns > 1)
        view.setColumnWidth(0, std::min(view.columnWidth(0), view.viewport()->width() / 2));
}

} // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, const QString& lastFolder)
{
    const bool open = request.kind == FileDialogRequest::Kind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(!open ? QFileDialog::AnyFile : request.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails); // the descriptions name their patterns
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    const QString folder = request.initialFolder.isEmpty() ? lastFolder : request.initialFolder;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName); // after the folder, which would clear the name

    // Qt's own dialog (the desktop may lend a native one, which has neither).
    auto* view = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    view->header()->setStretchLastSection(true);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] { fitColumns(*view); });
}

FileDialogAnswer DesktopFileDialog()
{
    return [lastFolder = std::make_shared<QString>()](const FileDialogRequest& request) -> QStringList {
        QFileDialog dialog(QApplication::activeWindow());
        SetUpFileDialog(dialog, request, *lastFolder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // The folder of the file chosen, also when its whole path was typed elsewhere.
        const QStringList chosen = dialog.selectedFiles();
        *lastFolder = QFileInfo(chosen.front()).absolutePath();
        return chosen;
    };
}

QStringList FileDialog::nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// The first name chosen, or nothing.
static std::optional<QString> firstOf(const QStringList& chosen)
{
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.front());
}

std::optional<QString> FileDialog::showOpen() { return firstOf(show(FileDialogRequest::Kind::Open, false)); }

QStringList FileDialog::showOpenSeveral() { return show(FileDialogRequest::Kind::Open, true); }

std::optional<QString> FileDialog::showSave() { return firstOf(show(FileDialogRequest::Kind::Save, false)); }

QStringList FileDialog::show(FileDialogRequest::Kind kind, bool several)
{
    QString suffix = defaultSuffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    const FileDialogRequest request{kind,   nameFilters(filter), initialFolder, fileName, suffix, confirmOverwrite,
                                    several};
    QStringList chosen = answer_(request);
    if (chosen.isEmpty()) {
        fileName.clear();
        return {};
    }
    // A name typed without an extension gets the default one, whatever dialog asked.
    for (QString& name : chosen)
        if (!suffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + suffix;
    fileName = chosen.front();
    return chosen;
}

} // namespace tess

#include "ui/file_dialog.h"

#include <QFileInfo>

namespace tess {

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

std::optional<QString> FileDialog::showOpen() { return show(FileDialogRequest::Kind::Open); }

std::optional<QString> FileDialog::showSave() { return show(FileDialogRequest::Kind::Save); }

std::optional<QString> FileDialog::show(FileDialogRequest::Kind kind)
{
    QString suffix = defaultSuffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    const FileDialogRequest request{kind, nameFilters(filter), initialFolder, fileName, suffix,
                                    confirmOverwrite};
    const std::optional<QString> chosen = answer_(request);
    if (!chosen) {
        fileName.clear();
        return std::nullopt;
    }
    // A name typed without an extension gets the default one, whatever dialog asked.
    const bool bare = !suffix.isEmpty() && QFileInfo(*chosen).suffix().isEmpty();
    fileName = bare ? *chosen + QLatin1Char('.') + suffix : *chosen;
    return fileName;
}

} // namespace tess

#pragma once
// FileDialog: the open and save file dialog as the program drives it. Its members
// keep their values between dialogs (the name chosen last is where the next dialog
// starts). Filter uses the "description|patterns|description|patterns|" form, patterns
// separated by ";". The dialog itself is shown by whoever the program hands in: the
// desktop's file dialog, or an answer from a test. A cancel is an ordinary result.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QFileDialog;

namespace tess {

// What one dialog is asked to show.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QStringList nameFilters;   // Qt name filters, the first one chosen
    QString initialFolder;     // empty: the folder the dialog showed last
    QString fileName;          // the name the dialog starts with
    QString defaultSuffix;     // without its dot; added to a name typed without extension
    bool confirmOverwrite = false;
    bool several = false; // an open dialog that lets the user choose several files at once
};

// Shows a dialog; the chosen full paths (one, but for a dialog that allows several), or
// none when the user cancelled.
using FileDialogAnswer = std::function<QStringList(const FileDialogRequest&)>;

// The desktop's file dialog, shown modal over the active window. Without a start folder
// it opens in the folder of the file chosen in the last one it showed.
FileDialogAnswer DesktopFileDialog();

// Sets `dialog` up for `request`, starting in `lastFolder` when the request names no
// folder. Where the dialog is Qt's own, its list of files sizes its columns to what they
// show, the last one taking the room left, each time a folder has been read.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, const QString& lastFolder);

class FileDialog {
public:

    explicit FileDialog(FileDialogAnswer answer) : answer_(std::move(answer)) {}

    QString filter;
    bool confirmOverwrite = false; // ask before replacing a file
    QString initialFolder;
    QString fileName;
    QString defaultSuffix;

    // Show the dialog: the chosen full path, which FileName then holds too (with
    // DefaultExt added to a name typed without an extension), or nothing when the user
    // cancelled, which leaves FileName empty. showOpenSeveral lets the user choose
    // several files; FileName holds the first.
    std::optional<QString> showOpen();
    QStringList showOpenSeveral();
    std::optional<QString> showSave();

    // "Bitmaps (*.bmp;*.dib)|*.bmp;*.dib;|" gives "Bitmaps (*.bmp;*.dib) (*.bmp *.dib)".
    static QStringList nameFilters(const QString& filter);

private:
    QStringList show(FileDialogRequest::Kind kind, bool several);
    FileDialogAnswer answer_;
};

} // namespace tess

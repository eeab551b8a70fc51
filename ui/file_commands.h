#pragma once
// FileCommands: the file and clipboard commands of the main window - choosing and
// decoding a picture to open, taking one from the clipboard, saving the texture in one
// of the seven formats, copying it. It owns the file dialog and remembers whether a
// dialog was shown yet (the first one starts in the program's folder, later ones where
// the last one ended), and the save's worker: the file is written while the window
// stays live. Failures are told to the user here, with the codec's reason as the
// detailed text; the caller only learns whether a picture came in or a save ended.
#include "common/program_state.h"
#include "imageio/result.h"
#include "ui/file_dialog.h"
#include "ui/messages.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

namespace tess {

struct SaveFormat;

struct NewInput {
    QImage picture;
    std::string name; // the file's path, or "Clipboard"
};

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(const ProgramState& shared, FileDialogAnswer dialog, ShowMessage message, QObject* parent = nullptr);

    // The open dialog; the chosen name, or nothing when it was cancelled or names no
    // ordinary file (a folder, a pipe, a hidden or missing file), without a word.
    std::optional<QString> chooseFile();
    // Decodes a file, whatever gave its name (the dialog, the command line, a drop). A
    // name that does not exist, is no file, or cannot be decoded says "Unable to open "
    // + its name, with the codec's reason as the detail; an empty name says nothing.
    std::optional<NewInput> open(const QString& name);
    // The picture on the clipboard; when it holds none the program can use, says so,
    // with the codec's reason as the detail, and gives nothing.
    std::optional<NewInput> paste();
    // Asks where to save the texture in `format` and starts writing it; false when there
    // is no texture (said so), the format cannot hold it (said so) or the dialog was
    // cancelled. A name that is the open picture's file (the same file by device and
    // inode, whatever it is called now) is said to be so, and the dialog asks again.
    // saveFinished() follows once the file is written or the failure told.
    bool save(const QImage& texture, const SaveFormat& format);
    bool saving() const { return saving_.has_value(); }
    // Until the save under way has written its file: closing never leaves one half written.
    void waitForSave() { saveWatcher_.waitForFinished(); }
    void copy(const QImage& texture);

signals:
    void saveFinished();

private:
    struct SaveTarget {
        QString path;
        const SaveFormat* format;
    };
    std::optional<SaveTarget> chooseSaveTarget(const QImage& texture, const SaveFormat& format);
    void finishSave();

    bool isOpenPicture(const QString& path) const;

    const ProgramState& shared_;
    FileDialog dialog_;
    ShowMessage message_;
    bool firstDialogDone_ = false;
    QFutureWatcher<Done> saveWatcher_;
    std::optional<SaveTarget> saving_;
    // The file the open picture came from, as the system knows it; none after a paste.
    std::optional<std::pair<dev_t, ino_t>> openFile_;
};

} // namespace tess

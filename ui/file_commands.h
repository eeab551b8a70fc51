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
#include <memory>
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
    // Decodes a file on a worker, whatever gave its name (the dialog, the command line,
    // a drop); false for an empty name, or while another open is under way. A name that
    // does not exist, is no file, or cannot be decoded says "Unable to open " + its name,
    // with the codec's reason as the detail. openFinished() follows, and takeOpened()
    // then gives the picture, if one came in.
    bool open(const QString& name);
    bool opening() const { return opening_ != nullptr; }
    // Leaves the open under way: openFinished() follows at once, and its decode is told
    // to stop (it ends within a row, its memory given back, its picture dropped);
    // leftOpenEnded() follows once it has.
    void stopOpening();
    std::optional<NewInput> takeOpened() { return std::exchange(opened_, std::nullopt); }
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
    void openFinished();
    void leftOpenEnded();

private:
    struct SaveTarget {
        QString path;
        const SaveFormat* format;
    };
    std::optional<SaveTarget> chooseSaveTarget(const QImage& texture, const SaveFormat& format);
    void finishSave();
    struct Decoded;
    void finishOpen(const Decoded& decoded);

    bool isOpenPicture(const QString& path) const;

    const ProgramState& shared_;
    FileDialog dialog_;
    ShowMessage message_;
    bool firstDialogDone_ = false;
    QFutureWatcher<Done> saveWatcher_;
    std::optional<SaveTarget> saving_;
    // The file the open picture came from, as the system knows it; none after a paste.
    using FileIdentity = std::pair<dev_t, ino_t>;
    std::optional<FileIdentity> openFile_;
    QObject* opening_ = nullptr;       // the watcher of the open under way
    struct OpenStop;
    std::shared_ptr<OpenStop> openStop_; // its decode's stop check, shared with its worker
    std::optional<NewInput> opened_;   // its picture, until taken
};

} // namespace tess

#pragma once
// FileCommands: the file and clipboard commands of the main window - choosing and
// decoding the pictures to open (one, or the maps of a material), taking one from the
// clipboard, saving the document's textures in one of the formats, copying one. It owns the file dialog and remembers whether a
// dialog was shown yet (the first one starts in the program's folder, later ones where
// the last one ended), and the save's worker: the file is written while the window
// stays live. Failures are told to the user here, with the codec's reason as the
// detailed text; the caller only learns whether a picture came in or a save ended.
#include "common/program_state.h"
#include "imageio/picture_result.h"
#include "imageio/result.h"
#include "ui/document.h"
#include "ui/file_dialog.h"
#include "ui/messages.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>
#include <utility>

namespace tess {

struct SaveFormat;

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(const ProgramState& shared, FileDialogAnswer dialog, ShowMessage message, QObject* parent = nullptr);

    // The open dialog, for one file or for several; the chosen names, or none when it
    // was cancelled or one of them names no ordinary file (a folder, a pipe, a hidden or
    // missing file), without a word but for a hidden file.
    QStringList chooseFiles(bool several);
    // Decodes files on a worker, whatever gave their names (the dialog, the command
    // line, a drop); false for no name or an empty one, or while another open is under
    // way. A name that does not exist, is no file, or cannot be decoded says "Unable to
    // open " + its name, with the codec's reason as the detail, and none comes in.
    // openFinished() follows, and takeOpened() then gives the pictures, if they came in.
    // Each file is decoded with its entry of `colours` (as many as names): a picture, or
    // a material's colour map, as viewers show it; another map with its numbers as stored.
    bool open(const QStringList& names, const std::vector<Colours>& colours);
    bool opening() const { return opening_ != nullptr; }
    // Leaves the open under way: openFinished() follows at once, and its decode is told
    // to stop (it ends within a row, its memory given back, its picture dropped);
    // leftOpenEnded() follows once it has.
    void stopOpening();
    std::vector<NewInput> takeOpened() { return std::exchange(opened_, {}); }
    // The picture on the clipboard; when it holds none the program can use, says so,
    // with the codec's reason as the detail, and gives nothing.
    std::optional<NewInput> paste();
    // Asks where to save the document's textures in `format` and starts writing them;
    // false when there is no texture (said so), the format cannot hold one (said so) or
    // the dialog was cancelled. A material's maps are written in one step, each named
    // after the chosen name with its ending (SavedEnding): "stone.png" gives
    // "stone_basecolor.png", "stone_normal.png"; two maps with one ending are refused
    // before the dialog, and none of the files may exist yet. A name that is an open
    // picture's file (the same file by device and inode, whatever it is called now), or
    // a map's file that exists, is said to be so, and the dialog asks again.
    // saveFinished() follows once the files are written or the failure told.
    bool save(const Document& document, const SaveFormat& format);
    bool saving() const { return saving_.has_value(); }
    // Until the save under way has written its file: closing never leaves one half written.
    void waitForSave() { saveWatcher_.waitForFinished(); }
    void copy(const QImage& texture);

signals:
    void saveFinished();
    void openFinished();
    void leftOpenEnded();

private:
    struct SavedFile {
        QString path;
        QImage texture;
    };
    struct SaveTarget {
        std::vector<SavedFile> files;
        const SaveFormat* format;
    };
    std::optional<SaveTarget> chooseSaveTarget(const Document& document, const SaveFormat& format);
    QString targetRefusal(const Document& document, const std::vector<SavedFile>& files) const;
    void finishSave();
    struct Decoded;
    void finishOpen(const std::vector<Decoded>& decoded);

    const ProgramState& shared_;
    FileDialog dialog_;
    ShowMessage message_;
    bool firstDialogDone_ = false;
    QFutureWatcher<Done> saveWatcher_;
    std::optional<SaveTarget> saving_;
    QObject* opening_ = nullptr;       // the watcher of the open under way
    struct OpenStop;
    std::shared_ptr<OpenStop> openStop_; // its decode's stop check, shared with its worker
    std::vector<NewInput> opened_;     // its pictures, until taken
};

} // namespace tess

#pragma once
// TextureRunner: the texture run of the main window. "Create Texture" hands it the
// input picture, the selection and the settings; it refuses a run that cannot succeed
// (a selection without pixels, an output too large to hold or larger than the memory
// there is) before anything changes, and otherwise makes the work picture and the
// texture on a worker while the window stays live, reporting progress, stoppable by
// cancel(). It writes the texts of its refusals and failures: status texts by signal,
// the rest in a message box through the window's seam.
//
// finished() hands over the whole result: both new pictures, or none when the run
// failed or was stopped, so the window keeps what it had.
#include "imageio/run/texture_pictures.h"
#include "ui/messages.h"
#include "ui/selection_tool.h"

#include <QFutureWatcher>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

namespace tess {

class TextureRunner : public QObject {
    Q_OBJECT
public:
    TextureRunner(ShowMessage message, std::function<std::uint64_t()> availableMemory, QObject* parent = nullptr);

    // False when the run was refused; the refusal has been told.
    bool start(const QImage& input, const SelectionRect& selection, const std::optional<TextureSettings>& settings);
    void cancel();
    bool running() const { return running_; }
    // Until the worker has stopped, for closing the window.
    void waitForStop() { watcher_.waitForFinished(); }

signals:
    void started();
    void progress(int percent);
    void status(const QString& text);
    // `seams` are the made pictures' meter readings, measured on the worker too.
    void finished(const TexturePictures& made, const TextureSeams& seams);

private:
    void finish();

    ShowMessage message_;
    std::function<std::uint64_t()> availableMemory_;
    QFutureWatcher<std::pair<TexturePictures, TextureSeams>> watcher_;
    bool running_ = false;
};

} // namespace tess

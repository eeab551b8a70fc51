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
// failed or was stopped, so the window keeps what it had. A failed run (no memory on
// the way included) is told in a message, in the window's words ("Error：7：Out of
// memory"); a stopped one is not.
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
    // The worker writes into the runner: it is stopped and waited for first.
    ~TextureRunner() override
    {
        watcher_.cancel(); // nothing to tell: the window is going
        waitForStop();
    }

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
    void finished(const Result<TexturePictures>& made, const TextureSeams& seams);

private:
    void finish();

    ShowMessage message_;
    std::function<std::uint64_t()> availableMemory_;
    QFutureWatcher<void> watcher_;
    // Written by the worker before its future finishes, read by finish(): kept out of
    // the future's own result store, whose allocation could fail after the run.
    std::optional<std::pair<Result<TexturePictures>, TextureSeams>> made_;
    bool running_ = false;
};

} // namespace tess

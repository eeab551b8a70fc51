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
//
// The seam meter reads a new texture after it has been handed over, so the texture is
// shown without waiting for the reading, and a new run may start meanwhile. seamsRead()
// hands over the reading of the texture finished() handed over last, never of an older
// one; a texture made while an older one is still read waits for that reading to end
// and drops it.
//
// The runner's pictures come from a pool (imageio/run/block_pictures.h): the blocks of
// the pictures the window no longer shows are kept for the next run, and prepare()
// touches blocks ahead for the next run (of a picture just opened, or after a texture is
// shown), so that a run pays no first touch of new memory it can avoid. A memory check
// that finds too little drops the kept blocks and asks again before it refuses;
// dropKept() drops them before work that checks memory of its own (an open, a save),
// and closing the window frees them.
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
    // Until the workers have stopped, and the kept blocks freed, for closing the window.
    void waitForStop()
    {
        watcher_.waitForFinished();
        reading_.waitForFinished();
        pool_.drop();
    }
    // Blocks for the run this input, selection and settings would start, touched on a
    // worker of the lowest priority; nothing when that run would be refused.
    void prepare(const QImage& input, const SelectionRect& selection, const std::optional<TextureSettings>& settings);
    void dropKept() { pool_.drop(); }
    PicturePool& pool() { return pool_; } // for tests and benchmarks
    // The texture being read is no longer the one to read (a new picture is shown): its
    // reading is not handed over.
    void dropReading();

signals:
    void started();
    void progress(int percent);
    void status(const QString& text);
    void finished(const Result<TexturePictures>& made);
    // The meter's readings of the texture finished() handed over last.
    void seamsRead(const TextureSeams& seams);

private:
    void finish();
    void read(TexturePictures made);
    void finishReading();

    ShowMessage message_;
    std::function<std::uint64_t()> availableMemory_;
    PicturePool pool_;
    QFutureWatcher<void> watcher_;
    // Written by the worker before its future finishes, read by finish(): kept out of
    // the future's own result store, whose allocation could fail after the run.
    std::optional<Result<TexturePictures>> made_;
    bool running_ = false;
    // The reading: at most one on a worker, written to measured_ as made_ is; a newer
    // texture waits in unread_ until it has ended. Only a reading of the texture last
    // handed over is wanted.
    QFutureWatcher<void> reading_;
    std::optional<Result<TextureSeams>> measured_;
    std::optional<TexturePictures> unread_;
    bool readingBusy_ = false;
    bool readingWanted_ = false;
};

} // namespace tess

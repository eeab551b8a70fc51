#pragma once
// TextureRunner: the texture run of the main window. "Create Texture" has it take its
// request from the document: every map, the selection and the settings (one plan makes
// every map's texture); it refuses a run that cannot succeed
// (a selection without pixels, an output too large to hold or larger than the memory
// there is) before anything changes, and otherwise makes the work picture and the
// texture on a worker while the window stays live, reporting progress, stoppable by
// cancel(). It writes the texts of its refusals and failures: status texts by signal,
// the rest in a message box through the window's seam.
//
// The whole result goes back to the document: every map's new pictures, or none when
// the run failed or was stopped, so the window keeps what it had; finished() follows.
// A failed run (no memory on the way included) is told in a message, in the window's
// words ("Error：7：Out of memory"); a stopped one is not.
//
// The seam meter reads the new textures after they have been handed over, so they are
// shown without waiting for the reading, and a new run may start meanwhile. The
// document gets the readings of the textures handed over last, never of older ones;
// textures made while older ones are still read wait for that reading to end and drop
// it. A new input in the document drops the reading under way.
//
// The runner's pictures come from a pool (imageio/run/block_pictures.h): the blocks of
// the pictures the window no longer shows are kept for the next run, and prepare()
// touches blocks ahead for the next run (of a picture just opened, or after a texture is
// shown), so that a run pays no first touch of new memory it can avoid. A memory check
// that finds too little drops the kept blocks and asks again before it refuses;
// dropKept() drops them before work that checks memory of its own (an open, a save),
// and closing the window frees them.
#include "imageio/run/texture_pictures.h"
#include "ui/document.h"
#include "ui/messages.h"

#include <QFutureWatcher>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

namespace tess {

class TextureRunner : public QObject {
    Q_OBJECT
public:
    TextureRunner(Document& document, ShowMessage message, std::function<std::uint64_t()> availableMemory,
                  QObject* parent = nullptr);
    // The worker writes into the runner: it is stopped and waited for first.
    ~TextureRunner() override
    {
        watcher_.cancel(); // nothing to tell: the window is going
        waitForStop();
    }

    // False when the run was refused; the refusal has been told.
    bool start();
    void cancel();
    bool running() const { return running_; }
    // Until the workers have stopped, and the kept blocks freed, for closing the window.
    void waitForStop()
    {
        watcher_.waitForFinished();
        reading_.waitForFinished();
        pool_.drop();
    }
    // Blocks for the run the document would start now, touched on a worker of the
    // lowest priority; nothing when that run would be refused.
    void prepare();
    void dropKept() { pool_.drop(); }
    PicturePool& pool() { return pool_; } // for tests and benchmarks

signals:
    void started();
    void progress(int percent);
    void status(const QString& text);
    // The run ended; `made` when its textures went to the document.
    void finished(bool made);

private:
    void finish();
    void read(const MaterialPictures& made);
    void finishReading();
    void dropReading();

    Document& document_;
    ShowMessage message_;
    std::function<std::uint64_t()> availableMemory_;
    PicturePool pool_;
    QFutureWatcher<void> watcher_;
    // Written by the worker before its future finishes, read by finish(): kept out of
    // the future's own result store, whose allocation could fail after the run.
    std::optional<Result<MaterialPictures>> made_;
    bool running_ = false;
    // The reading: at most one on a worker, written to measured_ as made_ is; newer
    // textures wait in unread_ until it has ended. Only a reading of the textures last
    // handed over is wanted.
    QFutureWatcher<void> reading_;
    std::optional<Result<std::vector<TextureSeams>>> measured_;
    std::optional<MaterialPictures> unread_;
    bool readingBusy_ = false;
    bool readingWanted_ = false;
};

} // namespace tess

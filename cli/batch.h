#pragma once
// A batch: one texture per input picture, made with the same options, several at once.
//
// PlanBatch names each input's output and format. It refuses (for exit status 2) a
// batch whose outputs would overwrite each other; it touches no file.
//
// MakeOneTexture makes and writes one texture the way the window does for the same
// settings: the codec's decoder, the texture run over pictures, the codec's encoder,
// so the file is byte for byte the one the window would save. It refuses an existing
// output unless forced, a region off the picture and an output too large. Empty text on
// success, otherwise the reason, in the window's words where the window has them.
// When `seams` is given, a success fills it with the meter's numbers of the region and
// of the texture. Safe to call from several threads at once.
//
// RunBatch makes every job on `threads` threads and tells `progress` as each starts and
// ends, and with options.report its seams before it ends; the reports are serialised. It returns the number of jobs that failed.
#include "cli/cli_options.h"
#include "engine/seam_meter.h"
#include "imageio/picture_formats.h"

#include <QString>

#include <functional>
#include <vector>

namespace tess {

struct BatchJob {
    QString input;
    QString output;
    const SaveFormat* format = nullptr;
};

struct BatchPlan {
    std::vector<BatchJob> jobs;
    QString error; // wrong usage: why the batch cannot run
};

BatchPlan PlanBatch(const CliOptions& options);

// The seam meter of the region as it was and of the texture made from it.
struct TextureSeams {
    SeamMeasure original;
    SeamMeasure seamless;
};

QString MakeOneTexture(const BatchJob& job, const CliOptions& options, TextureSeams* seams = nullptr);

class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    virtual void started(const BatchJob& job) = 0;
    virtual void finished(const BatchJob& job, const QString& error) = 0;
    virtual void measured(const BatchJob& job, const TextureSeams& seams) = 0;
};

int RunBatch(const std::vector<BatchJob>& jobs, const CliOptions& options, int threads, BatchProgress& progress);

} // namespace tess

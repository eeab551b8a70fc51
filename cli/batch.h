#pragma once
// A batch: one texture per input picture, made with the same options, several at once.
//
// PlanBatch names each input's output and format. It refuses (for exit status 2) a
// batch whose outputs would overwrite each other, naming the inputs. With --material it
// groups the inputs into materials by their names (imageio/material_names.h), refusing
// a name that tells no role and -o for more than one material; --map's maps are one
// material. A material is one job: each map's output is the material's stem in the
// output folder, or -o's name, with the map's ending and the format's extension. An output that is
// an input - the same path, or the same file by device and inode (a link, standard
// input redirected from it) - is never written, with or without --force: that job
// carries its refusal and fails alone. It touches no file.
//
// MakeOneTexture makes and writes one texture (a material: one per map, by one plan,
// every map of the first's size or refused with its name and size, the memory check
// counting every map; its outcome's size and seams are its first map's; one picture is
// a material of one colour map) the way the window does for the same settings: the
// codec's decoder, the texture run over pictures, the codec's encoder, so the file is
// byte for byte the one the window would save. Where the region is the whole picture
// at its own size, the texture is made in the decoded picture's memory
// (MakeTexturesInPlace), and the memory check counts that run. It refuses an existing
// output unless forced, or leaves it alone, skipped, with --skip-existing; it refuses a
// folder as output, a region off the picture, an output too large (with the limit) and
// a run the memory there is cannot hold (with the sizes). An input "-" is read from
// standard input, an output "-" is written whole to standard output once it is
// encoded. The outcome carries the reason of a failure, in the window's words where the
// window has them, and the texture's size, or the size planned when it was known
// before the failure; with a seam report, a written texture's meter readings of the
// region and of the texture. With --fit-period the region's size is first snapped to
// whole periods of its pattern (FitRegion; a material's pattern is its first colour
// map's, else its first height's, else its first map's, and the region fitted is every
// map's), and the outcome carries the period found.
// Its own work uses at most `threadsPerPicture` threads.
// Safe to call from several threads at once.
//
// ShareThreads divides a run's `threads` (at least 1) between the pictures made at once
// - `jobs` of them (-j), or as many as there are threads, never more than threads or
// inputs - and each picture's own work: max(1, threads / pictures) each.
//
// RunBatch makes every job with that budget and tells `progress` as each starts and
// ends, with its outcome; the reports are serialised. The runs share the memory there
// is: each job sets aside its peak - the largest of its decode, its run and its save,
// told from its first picture's header before any picture is decoded (a material's maps
// still to come taken to be like it, and set aside again from a later header that tells
// more) - and a job whose peak does not fit beside the runs under way waits for them to
// end; it is refused only when it does not fit on its own. It returns the number of
// jobs that failed; skipped ones count as done.
#include "cli/cli_options.h"
#include "engine/pattern_period.h"
#include "imageio/run/texture_pictures.h"
#include "imageio/picture_formats.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tess {

// A map of a material's job: its file, its output and its role.
struct MapJob {
    QString input;
    QString output;
    MapRole role = MapRole::Colour;
};

struct BatchJob {
    QString input;   // a material's: its stem ("textures/stone")
    QString output;  // a material's: its outputs, joined by ", "
    const SaveFormat* format = nullptr;
    QString refusal; // why this job must not run, or empty
    std::vector<MapJob> maps = {}; // a material's maps, in the order given; empty for one picture
};

struct BatchPlan {
    std::vector<BatchJob> jobs;
    QString error; // wrong usage: why the batch cannot run
};

BatchPlan PlanBatch(const CliOptions& options);

// The memory the runs of a batch have set aside for their pictures and not yet given back.
class MemoryShare {
public:
    // `available` tells the memory there is now (AvailableMemoryBytes by default).
    explicit MemoryShare(std::function<std::uint64_t()> available = {});

    // Offers `fits` the memory there is less what the runs under way have set aside,
    // again each time one of them ends, until `fits` says its run fits and sets `taken`
    // aside; that run then holds its share until giveBack(taken). False, holding
    // nothing, when it does not fit and no other run holds any memory.
    bool take(const std::function<bool(std::uint64_t free, std::uint64_t& taken)>& fits, std::uint64_t& taken);
    void giveBack(std::uint64_t bytes);

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    std::function<std::uint64_t()> available_;
    std::uint64_t held_ = 0;
    int holders_ = 0;
};

// What became of one job.
struct JobOutcome {
    QString error;         // why it failed; empty otherwise
    bool skipped = false;  // its output existed and was left alone
    std::optional<std::pair<std::int64_t, std::int64_t>> size = std::nullopt; // the texture's, when known
    std::optional<TextureSeams> seams = std::nullopt; // a written texture's, when a report asks
    std::optional<PatternPeriod> period = std::nullopt; // the region's, with --fit-period
    bool failed() const { return !error.isEmpty(); }
};

JobOutcome MakeOneTexture(const BatchJob& job, const CliOptions& options, MemoryShare& memory,
                          int threadsPerPicture);

struct ThreadBudget {
    int pictures;   // made at once
    int perPicture; // threads for each one's own work
};

ThreadBudget ShareThreads(int threads, int jobs, std::size_t inputs);

class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    virtual void started(const BatchJob& job) = 0;
    virtual void finished(const BatchJob& job, const JobOutcome& outcome) = 0;
};

int RunBatch(const std::vector<BatchJob>& jobs, const CliOptions& options, const ThreadBudget& budget,
             BatchProgress& progress);

} // namespace tess

#include "cli/batch.h"

#include "engine/engine_error.h"
#include "engine/picture_view.h"
#include "engine/texture_rules.h"
#include "imageio/available_memory.h"
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <variant>

#include <sys/stat.h>

namespace tess {
namespace {

const QString kStandardInput = QStringLiteral("standard input");

// The output of one input in the output folder: its name without the extension, with
// the format's own.
QString outputInFolder(const QString& folder, const QString& input, const SaveFormat& format)
{
    const QFileInfo info(input);
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(folder).filePath(base + QString::fromLatin1(format.extension));
}

QString regionText(const SelectionRect& region)
{
    return QStringLiteral("%1,%2,%3,%4").arg(region.left).arg(region.top).arg(region.width).arg(region.height);
}

// Whole mebibytes, a need rounded up and what is free rounded down, so that the message
// never makes the two look closer than they are.
QString mebibytesUp(std::uint64_t bytes) { return QString::number((bytes + (1u << 20) - 1) >> 20); }
QString mebibytesDown(std::uint64_t bytes) { return QString::number(bytes >> 20); }

// The inputs by what makes two names one file: the cleaned absolute path, and for a
// file that exists its device and inode (hard and symbolic links, a redirected standard
// input).
class InputFiles {
public:
    explicit InputFiles(const QStringList& inputs)
    {
        for (const QString& input : inputs) {
            struct stat st {};
            if (IsStandardStream(input)) {
                if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode))
                    byInode_.insert(key(st), kStandardInput);
                continue;
            }
            byPath_.insert(QDir::cleanPath(QFileInfo(input).absoluteFilePath()), input);
            if (FileStatus(input, st))
                byInode_.insert(key(st), input);
        }
    }

    // The input `output` is the same file as, or empty.
    QString sameAs(const QString& output) const
    {
        if (IsStandardStream(output))
            return {};
        if (const auto path = byPath_.find(QDir::cleanPath(QFileInfo(output).absoluteFilePath())); path != byPath_.end())
            return *path;
        struct stat st {};
        if (FileStatus(output, st))
            return byInode_.value(key(st));
        return {};
    }

private:
    static QString key(const struct stat& st) { return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino); }

    QHash<QString, QString> byPath_, byInode_;
};

PictureResult loadInput(const QString& input)
{
    if (!IsStandardStream(input))
        return LoadPicture(input);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return Failure{QStringLiteral("Standard input cannot be read: %1.").arg(in.errorString())};
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return Failure{QStringLiteral("Standard input cannot be read: %1.").arg(in.errorString())};
    return DecodePictureBytes(bytes);
}

Done writeToStandardOutput(const QImage& texture, const BatchJob& job, const SaveOptions& options)
{
    const Result<QByteArray> encoded = EncodePicture(texture, *job.format, options);
    if (!encoded)
        return Failure{encoded.error};
    const QByteArray& bytes = encoded.value;
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        return Failure{
            QStringLiteral("Standard output cannot be written: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    return {};
}

// What to do with the output, found before anything is read: write it (no refusal),
// leave it alone (skip), or not write it (the refusal).
struct OutputCheck {
    QString refusal;
    bool skip = false;
};

OutputCheck checkOutput(const BatchJob& job, const CliOptions& options)
{
    if (!job.refusal.isEmpty())
        return {job.refusal};
    if (IsStandardStream(job.output))
        return {};
    struct stat output {};
    const bool exists = FileStatus(job.output, output);
    if (exists && S_ISDIR(output.st_mode))
        return {options.outDir.isEmpty()
                    ? QStringLiteral("%1 is a folder; -o names the texture's file (--out-dir DIR writes into a folder)")
                          .arg(job.output)
                    : QStringLiteral("%1 is a folder; no texture can take its place").arg(job.output)};
    if (exists && options.skipExisting)
        return {{}, true};
    if (exists && !options.force)
        return {job.output + QStringLiteral(" exists; --force replaces it, --skip-existing leaves it alone")};
    return {};
}

// The texture's size as far as the options and the region tell it before the run: the
// region's, or what --resize makes of it; none while the region is not known.
std::optional<std::pair<std::int64_t, std::int64_t>> plannedSize(const CliOptions& options,
                                                                 const std::optional<SelectionRect>& region)
{
    if (options.resize.kind == ResizeKind::Exact)
        return std::pair<std::int64_t, std::int64_t>{options.resize.width, options.resize.height};
    if (!region)
        return std::nullopt;
    return ResizedSize(options.resize, std::int64_t(region->width), std::int64_t(region->height));
}

// Why a texture of this size is not made.
QString tooLarge(std::int64_t width, std::int64_t height)
{
    return QStringLiteral("Output size is too large: %1 x %2 pixels, more than the %3 a texture may have")
        .arg(width)
        .arg(height)
        .arg(kMaxTransferPixels);
}

// The settings for this region: a resize by share or by one side becomes a size here.
Result<TextureSettings> settingsFor(const SelectionRect& region, const CliOptions& options)
{
    TextureSettings settings = options.settings;
    if (options.resize.kind == ResizeKind::None || options.resize.kind == ResizeKind::Exact)
        return settings;
    const auto [width, height] = ResizedSize(options.resize, std::int64_t(region.width), std::int64_t(region.height));
    if (width < kOutputSideRule.smallest || height < kOutputSideRule.smallest)
        return Failure{QStringLiteral("--resize makes the region %1 into %2 x %3 %4; a side is at least %5")
                           .arg(regionText(region))
                           .arg(width)
                           .arg(height)
                           .arg(QLatin1String(kOutputSideRule.unit))
                           .arg(kOutputSideRule.smallest)};
    if (width * height > kMaxTransferPixels)
        return Failure{tooLarge(width, height)};
    settings.outputWidth = std::int32_t(width);
    settings.outputHeight = std::int32_t(height);
    return settings;
}

// Hands back what a run set aside, however the run ends.
struct ShareHeld {
    MemoryShare& memory;
    std::uint64_t bytes;
    ~ShareHeld() { memory.giveBack(bytes); }
};

} // namespace

BatchPlan PlanBatch(const CliOptions& options)
{
    const QString code = !options.formatCode.isEmpty() ? options.formatCode
                         : !options.outDir.isEmpty()   ? QStringLiteral("PNG")
                                                       : FormatCodeForName(options.output);
    const SaveFormat* format = FindSaveFormat(code);
    if (!format)
        return {{}, QStringLiteral("Unknown format: ") + code};
    const InputFiles inputs(options.inputs);
    BatchPlan plan;
    QHash<QString, QString> inputByOutput;
    for (const QString& input : options.inputs) {
        const QString output = options.output.isEmpty() ? outputInFolder(options.outDir, input, *format) : options.output;
        const QString key = QFileInfo(output).absoluteFilePath();
        if (const auto other = inputByOutput.find(key); other != inputByOutput.end())
            return {{}, QStringLiteral("%1 and %2 would both be written to %3").arg(*other, input, output)};
        inputByOutput.insert(key, input);
        BatchJob job{input, output, format, {}};
        if (const QString same = inputs.sameAs(output); !same.isEmpty())
            job.refusal = QStringLiteral("%1 is the same file as the input %2; a texture never replaces an input")
                              .arg(output, same);
        plan.jobs.push_back(job);
    }
    return plan;
}

MemoryShare::MemoryShare(std::function<std::uint64_t()> available)
    : available_(available ? std::move(available) : std::function<std::uint64_t()>(AvailableMemoryBytes))
{
}

bool MemoryShare::take(const std::function<bool(std::uint64_t, std::uint64_t&)>& fits, std::uint64_t& taken)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // What the system has free may already include what the other runs have
        // allocated of their share; counting it twice only makes a run wait longer.
        const std::uint64_t there = available_();
        taken = 0;
        if (fits(there > held_ ? there - held_ : 0, taken)) {
            held_ += taken;
            ++holders_;
            return true;
        }
        if (holders_ == 0)
            return false;
        returned_.wait(lock);
    }
}

void MemoryShare::giveBack(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
        --holders_;
    }
    returned_.notify_all();
}

namespace {

// MakeOneTexture's steps: done, or the reason it failed; `outcome` gets the rest.
Done makeTexture(const BatchJob& job, const CliOptions& options, MemoryShare& memory, int threadsPerPicture,
                 JobOutcome& outcome)
{
    outcome.size = plannedSize(options, options.region);
    const OutputCheck output = checkOutput(job, options);
    if (!output.refusal.isEmpty() || output.skip) {
        outcome.skipped = output.skip;
        return output.refusal.isEmpty() ? Done{} : Failure{output.refusal};
    }
    const QString name = IsStandardStream(job.input) ? kStandardInput : QFileInfo(job.input).fileName();
    PictureResult input = loadInput(job.input);
    if (!input)
        return Failure{QStringLiteral("Unable to open ") + name + QStringLiteral(": ") + input.error};
    SelectionRect region =
        options.region.value_or(SelectionRect{0, 0, double(input.value.width()), double(input.value.height())});
    if (options.fitPeriod) {
        // A region off the picture is left for the plan to refuse in its own words.
        try {
            const RegionFit fit = FitRegion(viewOf(std::as_const(input.value)), region, threadsPerPicture);
            region = fit.region;
            outcome.period = fit.period;
        } catch (const EngineError& error) {
            if (error.kind() == EngineErrorKind::OutOfMemory)
                return Failure{QString::fromUtf8(error.what())};
        }
    }
    outcome.size = plannedSize(options, region);
    const Result<TextureSettings> chosen = settingsFor(region, options);
    if (!chosen)
        return Failure{chosen.error};
    const TextureSettings& settings = chosen.value;

    // The plan, once this run's peak fits beside the runs under way.
    const PixelLayout layout = viewOf(std::as_const(input.value)).layout;
    std::variant<CapturePlan, PlanRefusal> planned;
    std::uint64_t free = 0, taken = 0;
    const auto fits = [&](std::uint64_t freeNow, std::uint64_t& peak) {
        free = freeNow;
        planned = PlanTextureRun(input.value, region, settings, freeNow);
        if (const CapturePlan* plan = std::get_if<CapturePlan>(&planned))
            peak = PeakBytes(*plan, settings.method, layout, settings.evenLight);
        const PlanRefusal* refusal = std::get_if<PlanRefusal>(&planned);
        return !refusal || *refusal != PlanRefusal::NoMemory;
    };
    if (!memory.take(fits, taken)) {
        const CapturePlan plan = PlanTexture(input.value.width(), input.value.height(), region, settings);
        return Failure{QStringLiteral("Not enough memory: a %1 x %2 texture needs %3 MiB, %4 MiB are free")
                           .arg(plan.workWidth)
                           .arg(plan.workHeight)
                           .arg(mebibytesUp(PeakBytes(plan, settings.method, layout, settings.evenLight)))
                           .arg(mebibytesDown(free))};
    }
    const ShareHeld held{memory, taken};
    if (const PlanRefusal* refusal = std::get_if<PlanRefusal>(&planned)) {
        if (*refusal == PlanRefusal::TooLarge) {
            const bool resized = settings.resize;
            return Failure{tooLarge(resized ? std::int64_t(settings.outputWidth) : std::int64_t(region.width),
                                    resized ? std::int64_t(settings.outputHeight) : std::int64_t(region.height))};
        }
        return Failure{QStringLiteral("The region %1 does not lie on the picture (%2 x %3 pixels)")
                           .arg(regionText(region))
                           .arg(input.value.width())
                           .arg(input.value.height())};
    }
    TexturePictures made = MakeTexturePictures(input.value, std::get<CapturePlan>(planned), settings, {},
                                               threadsPerPicture);
    if (!made)
        return Failure{made.reason};
    outcome.size = std::pair<std::int64_t, std::int64_t>{made.texture.width(), made.texture.height()};
    if (options.report != SeamReport::None) {
        const Result<TextureSeams> seams = MeasureTextureSeams(made);
        if (!seams)
            return Failure{seams.error};
        outcome.seams = seams.value;
    }
    made.work = QImage(); // not saved; its memory goes back before the encoder's is taken
    input.value = QImage();
    const SaveOptions save{options.quality, threadsPerPicture, options.compression};
    const Done saved = IsStandardStream(job.output) ? writeToStandardOutput(made.texture, job, save)
                                                    : SavePicture(made.texture, job.output, *job.format, save);
    if (!saved)
        return Failure{QStringLiteral("Unable to save to ") + QString::fromLatin1(job.format->code) +
                       QStringLiteral(": ") + saved.error};
    return {};
}

} // namespace

JobOutcome MakeOneTexture(const BatchJob& job, const CliOptions& options, MemoryShare& memory, int threadsPerPicture)
{
    JobOutcome outcome;
    try {
        outcome.error = makeTexture(job, options, memory, threadsPerPicture, outcome).error;
    } catch (const std::bad_alloc&) {
        // The batch's own small allocations (names, texts) have no result to carry a
        // failure in; the picture fails and the batch goes on.
        outcome.error = QStringLiteral("Out of memory");
    }
    return outcome;
}

ThreadBudget ShareThreads(int threads, int jobs, std::size_t inputs)
{
    threads = std::max(threads, 1);
    const int most = int(std::clamp<std::size_t>(inputs, 1, std::size_t(threads)));
    const int pictures = std::clamp(jobs > 0 ? jobs : threads, 1, most);
    return {pictures, std::max(1, threads / pictures)};
}

int RunBatch(const std::vector<BatchJob>& jobs, const CliOptions& options, const ThreadBudget& budget,
             BatchProgress& progress)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex reporting;
    MemoryShare memory;
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            {
                const std::lock_guard lock(reporting);
                progress.started(jobs[i]);
            }
            const JobOutcome outcome = MakeOneTexture(jobs[i], options, memory, budget.perPicture);
            if (outcome.failed())
                ++failures;
            const std::lock_guard lock(reporting);
            progress.finished(jobs[i], outcome);
        }
    };
    {
        std::vector<std::jthread> pool; // joined at the end of this block
        // A thread the system cannot start leaves its pictures to the others.
        for (int t = 1; t < budget.pictures; ++t) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
    }
    return failures;
}

} // namespace tess

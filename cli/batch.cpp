#include "cli/batch.h"

#include "imageio/picture_codec.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

namespace tess {
namespace {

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

} // namespace

BatchPlan PlanBatch(const CliOptions& options)
{
    const QString code = !options.formatCode.isEmpty() ? options.formatCode
                         : !options.output.isEmpty()   ? FormatCodeForName(options.output)
                                                       : QStringLiteral("PNG");
    const SaveFormat* format = FindSaveFormat(code);
    if (!format)
        return {{}, QStringLiteral("Unknown format: ") + code};
    BatchPlan plan;
    QSet<QString> outputs;
    for (const QString& input : options.inputs) {
        const QString output = options.output.isEmpty() ? outputInFolder(options.outDir, input, *format) : options.output;
        const QString key = QFileInfo(output).absoluteFilePath();
        if (outputs.contains(key))
            return {{}, QStringLiteral("Two inputs would both be written to ") + output};
        outputs.insert(key);
        plan.jobs.push_back({input, output, format});
    }
    return plan;
}

QString MakeOneTexture(const BatchJob& job, const CliOptions& options, TextureSeams* seams)
{
    if (!options.force && QFileInfo::exists(job.output))
        return job.output + QStringLiteral(" exists; --force replaces it");
    PictureResult input = LoadPicture(job.input);
    if (!input)
        return QStringLiteral("Unable to open ") + QFileInfo(job.input).fileName() + QStringLiteral(": ") + input.error;
    const SelectionRect region =
        options.region.value_or(SelectionRect{0, 0, double(input.picture.width()), double(input.picture.height())});
    const auto planned = PlanTexturePictures(input.picture, region, options.settings);
    if (const PlanRefusal* refusal = std::get_if<PlanRefusal>(&planned)) {
        if (*refusal == PlanRefusal::TooLarge)
            return QStringLiteral("Output size is too large");
        return QStringLiteral("The region %1 does not lie on the picture (%2 x %3 pixels)")
            .arg(regionText(region))
            .arg(input.picture.width())
            .arg(input.picture.height());
    }
    const TexturePictures made = MakeTexturePictures(input.picture, std::get<CapturePlan>(planned), options.settings);
    if (!made)
        return made.error;
    const QString saveError = SavePicture(made.texture, job.output, *job.format);
    if (!saveError.isEmpty())
        return QStringLiteral("Unable to save to ") + QString::fromLatin1(job.format->code) + QStringLiteral(": ") +
               saveError;
    if (seams)
        *seams = {MeasureSeams(viewOf(made.work)), MeasureSeams(viewOf(made.texture))};
    return {};
}

int RunBatch(const std::vector<BatchJob>& jobs, const CliOptions& options, int threads, BatchProgress& progress)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex reporting;
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            {
                const std::lock_guard lock(reporting);
                progress.started(jobs[i]);
            }
            TextureSeams seams;
            const bool report = options.report != SeamReport::None;
            const QString error = MakeOneTexture(jobs[i], options, report ? &seams : nullptr);
            if (!error.isEmpty())
                ++failures;
            const std::lock_guard lock(reporting);
            if (report && error.isEmpty())
                progress.measured(jobs[i], seams);
            progress.finished(jobs[i], error);
        }
    };
    {
        std::vector<std::jthread> pool; // joined at the end of this block
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
    }
    return failures;
}

} // namespace tess

#include "cli/batch.h"

#include "engine/engine_error.h"
#include "engine/picture_view.h"
#include "engine/texture_rules.h"
#include "imageio/available_memory.h"
#include "imageio/decode_budget.h"
#include "imageio/file_names.h"
#include "imageio/material_names.h"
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

#include <sys/stat.h>

namespace tess {
namespace {

const QString kStandardInput = QStringLiteral("standard input");

// The output of one input in the output folder: its name without the extension, with
// the format's own.
QString outputInFolder(const QString& folder, const QString& input, const SaveFormat& format)
{
    const QFileInfo info(input);
    // Only the last extension goes, so "a.b.jpg" keeps "a.b". A name such as ".jpg" has nothing
    // before its dot, and the whole file name is used instead of an empty one.
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(folder).filePath(base + QString::fromLatin1(format.extension));
}

// The absolute, cleaned path of a name, made from the text alone: Qt's file information
// would turn a byte that is not UTF-8 (held as a lone surrogate, file_names.h) into
// U+FFFD, and two different names into one.
QString absoluteName(const QString& name)
{
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name);
}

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
            byPath_.insert(absoluteName(input), input);
            if (FileStatus(input, st))
                byInode_.insert(key(st), input);
        }
    }

    // The input `output` is the same file as, or empty.
    QString sameAs(const QString& output) const
    {
        if (IsStandardStream(output))
            return {};
        if (const auto path = byPath_.find(absoluteName(output)); path != byPath_.end())
            return *path;
        struct stat st {};
        if (FileStatus(output, st))
            return byInode_.value(key(st));
        return {};
    }

private:
    // An inode number is unique only within its device, so both go into the key.
    static QString key(const struct stat& st) { return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino); }

    QHash<QString, QString> byPath_, byInode_;
};

PictureResult loadInput(const QString& input, MapRole role, const DecodeClaim& claim)
{
    const Colours colours = ColoursOf(role);
    return IsStandardStream(input) ? LoadStandardInput(claim, colours) : LoadPicture(input, claim, colours);
}

Done writeToStandardOutput(const QImage& texture, const BatchJob& job, const SaveOptions& options)
{
    // Encoding finishes before the first byte goes out, so a failed encoding leaves standard
    // output empty.
    const Result<QByteArray> encoded = EncodePicture(texture, *job.format, options);
    if (!encoded)
        return Failure{encoded.error};
    const QByteArray& bytes = encoded.value;
    // fwrite may only fill the buffer of stdout. The flush brings a full disk or a closed pipe to
    // light here, while it can still fail this job.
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
    // A symbolic link counts as there even when what it names is not: saving through a
    // dangling one would put a file of ours where the user keeps a link.
    struct stat output {};
    const bool exists =
        FileStatus(job.output, output) || ::lstat(NativeFileName(job.output).constData(), &output) == 0;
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

// The settings for this region: a resize by share or by one side becomes a size here.
Result<TextureSettings> settingsFor(const SelectionRect& region, const CliOptions& options)
{
    TextureSettings settings = options.settings;
    if (options.resize.kind == ResizeKind::None || options.resize.kind == ResizeKind::Exact)
        return settings;
    const auto [width, height] = ResizedSize(options.resize, std::int64_t(region.width), std::int64_t(region.height));
    if (width < kOutputSideRule.smallest || height < kOutputSideRule.smallest)
        return Failure{QStringLiteral("--resize makes the region %1 into %2 x %3 %4; a side is at least %5")
                           .arg(RegionText(region))
                           .arg(width)
                           .arg(height)
                           .arg(QLatin1String(kOutputSideRule.unit))
                           .arg(kOutputSideRule.smallest)};
    if (width * height > kMaxTransferPixels)
        return Failure{OutputTooLarge(width, height)};
    settings.outputWidth = std::int32_t(width);
    settings.outputHeight = std::int32_t(height);
    return settings;
}

// Hands back what a run set aside, however the run ends.
struct ShareHeld {
    ShareHeld(MemoryShare& share, std::uint64_t taken) : memory(share), bytes(taken) {}
    ShareHeld(const ShareHeld&) = delete;
    ShareHeld& operator=(const ShareHeld&) = delete;
    ~ShareHeld() { memory.giveBack(bytes); }
    MemoryShare& memory;
    std::uint64_t bytes;
};

// A material's maps as the options give them: its stem and each map with its ending.
struct MaterialMaps {
    QString stem;
    std::vector<MapOption> maps;
};

// The materials of --map (one) or of --material's inputs, grouped by stem in the order
// they first come; the reason when a name tells no role.
Result<std::vector<MaterialMaps>> materialsOf(const CliOptions& options)
{
    std::vector<MaterialMaps> materials;
    if (!options.maps.empty()) {
        const QString& first = options.maps.front().file;
        const std::optional<MapName> named = MapNameOf(first);
        const QFileInfo info(first);
        materials.push_back({named ? named->stem : first.left(first.size() - info.fileName().size()) +
                                                       info.completeBaseName(),
                             options.maps});
        return materials;
    }
    for (const QString& input : options.inputs) {
        const std::optional<MapName> named = MapNameOf(input);
        if (!named)
            return Failure{QStringLiteral("The name %1 does not end in a map's role (%2); name it with --map ROLE=FILE")
                               .arg(input, RoleWordList())};
        auto material = std::find_if(materials.begin(), materials.end(),
                                     [&](const MaterialMaps& m) { return m.stem == named->stem; });
        if (material == materials.end())
            material = materials.insert(materials.end(), {named->stem, {}});
        material->maps.push_back({input, named->ending, named->role});
    }
    return materials;
}

// One job a material; each map's output named for the material and its role.
BatchPlan planMaterials(const CliOptions& options, const SaveFormat& format)
{
    const Result<std::vector<MaterialMaps>> materials = materialsOf(options);
    if (!materials)
        return {{}, materials.error};
    if (!options.output.isEmpty() && materials.value.size() > 1)
        return {{}, QStringLiteral("-o names the outputs of one material; the inputs are %1 (%2 and %3 ...); use "
                                   "--out-dir")
                        .arg(materials.value.size())
                        .arg(materials.value[0].stem, materials.value[1].stem)};
    QStringList files;
    for (const MaterialMaps& material : materials.value)
        for (const MapOption& map : material.maps)
            files << map.file;
    const InputFiles inputs(files);
    BatchPlan plan;
    QHash<QString, QString> inputByOutput;
    for (const MaterialMaps& material : materials.value) {
        BatchJob job{material.stem, {}, &format, {}};
        QStringList outputs;
        for (const MapOption& map : material.maps) {
            const QString extension = QString::fromLatin1(format.extension);
            const QString output =
                options.output.isEmpty()
                    ? QDir(options.outDir).filePath(QFileInfo(material.stem).fileName() + map.ending + extension)
                    : MapOutputName(options.output, map.ending, extension);
            const QString key = QFileInfo(output).absoluteFilePath();
            if (const auto other = inputByOutput.find(key); other != inputByOutput.end())
                return {{}, QStringLiteral("%1 and %2 would both be written to %3").arg(*other, map.file, output)};
            inputByOutput.insert(key, map.file);
            if (const QString same = inputs.sameAs(output); !same.isEmpty() && job.refusal.isEmpty())
                job.refusal = QStringLiteral("%1 is the same file as the input %2; a texture never replaces an input")
                                  .arg(output, same);
            job.maps.push_back({map.file, output, map.role});
            outputs << output;
        }
        job.output = outputs.join(QStringLiteral(", "));
        plan.jobs.push_back(job);
    }
    return plan;
}

// What one job holds at each step: decoding (the maps decoded so far, the file's bytes,
// the decoder's picture and the held one), the run (the inputs beside their work
// pictures, their textures and the method's scratch; made in place, the inputs and the
// scratch alone), the save (the textures beside the copy and the writer's memory of the
// largest). Its peak is the largest of the three.
struct JobMemory {
    std::uint64_t decode = 0;
    std::uint64_t run = 0;
    std::uint64_t save = 0;
    qint64 inputWidth = 0, inputHeight = 0;     // 0: not known before the decode
    std::int64_t textureWidth = 0, textureHeight = 0; // 0: no texture can be planned
    std::size_t maps = 1;
    std::uint64_t peak() const { return std::max({decode, run, save}); }
};

// A map as far as its header or its picture tells it.
struct MapFacts {
    qint64 width = 0, height = 0;
    QImage::Format held = QImage::Format_RGB32;
    MapRole role = MapRole::Colour;
};

// The held format a header's bytes a pixel stand for: the widest of that size.
QImage::Format heldFormatOf(qint64 bytesPerPixel)
{
    return bytesPerPixel == 2 ? QImage::Format_Grayscale16
           : bytesPerPixel == 8 ? QImage::Format_RGBA64
                                : QImage::Format_RGB32;
}

bool transferable(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxTransferPixels && height <= kMaxTransferPixels / width;
}

// The job's memory with `decode` under way, for its maps; the plan is the first map's.
JobMemory memoryOf(std::uint64_t decode, const std::vector<MapFacts>& maps, const BatchJob& job,
                   const CliOptions& options)
{
    const MapFacts& first = maps.front();
    JobMemory memory{decode, 0, 0, first.width, first.height, 0, 0, maps.size()};
    if (!std::all_of(maps.begin(), maps.end(), [](const MapFacts& map) { return transferable(map.width, map.height); }))
        return memory;
    const SelectionRect region =
        options.region.value_or(SelectionRect{0, 0, double(first.width), double(first.height)});
    const Result<TextureSettings> settings = settingsFor(region, options);
    if (!settings)
        return memory; // refused after the decode, with its reason
    const Result<CapturePlan> planned = PlanTexturePictures(QSize(int(first.width), int(first.height)), region,
                                                            settings.value);
    if (!planned)
        return memory;
    const CapturePlan& plan = planned.value;
    std::vector<MapLayout> layouts;
    std::uint64_t inputs = 0, textures = 0, writer = 0;
    for (const MapFacts& map : maps) {
        const PixelLayout layout = LayoutOf(map.held).value_or(PixelLayout::Bgrx8);
        const std::uint64_t pixelBytes = std::uint64_t(FactsOf(layout).pixelBytes());
        layouts.push_back({layout, map.role});
        inputs += std::uint64_t(map.width) * std::uint64_t(map.height) * pixelBytes;
        textures += std::uint64_t(plan.workWidth) * std::uint64_t(plan.workHeight) * pixelBytes;
        writer = std::max(writer, SaveMemoryBytes(*job.format, plan.workWidth, plan.workHeight, map.held,
                                                  IsStandardStream(job.output)));
    }
    // A region fitted to its pattern may come out smaller than the whole picture, and
    // then needs its own pictures.
    const RunPictures pictures = IsWholePicture(plan, int(first.width), int(first.height)) && !options.fitPeriod
                                     ? RunPictures::InPlace
                                     : RunPictures::Apart;
    memory.run =
        inputs + MaterialPeakBytes(plan, settings.value.method, layouts, settings.value.evenLight, pictures);
    memory.save = textures + writer;
    memory.textureWidth = plan.workWidth;
    memory.textureHeight = plan.workHeight;
    return memory;
}

// Why a job the memory cannot hold on its own is refused, in the words of its largest step.
QString notEnoughMemory(const JobMemory& memory, std::uint64_t free)
{
    if (memory.decode >= memory.peak())
        return NotEnoughMemory(QStringLiteral("open the picture"),
                               memory.inputWidth > 0 ? QStringLiteral("decoding %1 x %2 pixels")
                                                           .arg(memory.inputWidth)
                                                           .arg(memory.inputHeight)
                                                     : QStringLiteral("reading the file"),
                               memory.decode, free);
    return NotEnoughMemoryForTextures(memory.maps, memory.textureWidth, memory.textureHeight, memory.peak(), free);
}

} // namespace

BatchPlan PlanBatch(const CliOptions& options)
{
    const QString code = !options.formatCode.isEmpty() ? options.formatCode
                         : !options.outDir.isEmpty()   ? QStringLiteral("PNG")
                                                       : FormatCodeForName(options.output);
    const SaveFormat* format = FindSaveFormat(code);
    if (!format)
        return {{}, QStringLiteral("Unknown format: ") + code};
    if (options.material || !options.maps.empty())
        return planMaterials(options, *format);
    const InputFiles inputs(options.inputs);
    BatchPlan plan;
    QHash<QString, QString> inputByOutput;
    for (const QString& input : options.inputs) {
        const QString output = options.output.isEmpty() ? outputInFolder(options.outDir, input, *format) : options.output;
        const QString key = absoluteName(output);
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
    bool trimmed = false;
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
        if (holders_ == 0) {
            // Alone, and the allocator may still keep what earlier pictures freed.
            if (trimmed)
                return false;
            ReturnFreeMemory();
            trimmed = true;
            continue;
        }
        returned_.wait(lock);
    }
}

// Must be called once for each successful take, with the amount it took; a different amount would
// skew what later runs are offered.
void MemoryShare::giveBack(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
        --holders_;
    }
    // All waiters are woken, because the returned memory may suit one run and still be too little
    // for another.
    returned_.notify_all();
}

namespace {

// A job's maps: one picture is a material of one colour map.
std::vector<MapJob> mapsOf(const BatchJob& job)
{
    return job.maps.empty() ? std::vector<MapJob>{{job.input, job.output, MapRole::Colour}} : job.maps;
}

QString inputName(const QString& input)
{
    return IsStandardStream(input) ? kStandardInput : QFileInfo(input).fileName();
}

// MakeOneTexture's steps: done, or the reason it failed; `outcome` gets the rest. Every
// map is loaded, of the first's size, made by one plan and written unless
// --skip-existing leaves its output alone.
Done makeTexture(const BatchJob& job, const CliOptions& options, MemoryShare& memory, int threadsPerPicture,
                 JobOutcome& outcome)
{
    outcome.size = plannedSize(options, options.region);
    const std::vector<MapJob> maps = mapsOf(job);
    std::vector<bool> skip;
    for (const MapJob& map : maps) {
        const OutputCheck output = checkOutput({map.input, map.output, job.format, job.refusal}, options);
        if (!output.refusal.isEmpty())
            return Failure{output.refusal};
        skip.push_back(output.skip);
    }
    if (std::all_of(skip.begin(), skip.end(), [](bool s) { return s; })) {
        outcome.skipped = true;
        return {};
    }

    // The job's memory is set aside before its first picture is decoded, from what the
    // header declares (the maps still to come taken to be like it), waiting while the
    // runs under way hold what it needs; then again from a later map's header or from
    // the pictures themselves, should they take more.
    std::optional<ShareHeld> held;
    std::uint64_t free = 0;
    QString refusal; // the memory's, which is not the picture's fault
    const auto claim = [&](const JobMemory& wanted) -> Done {
        if (held && wanted.peak() <= held->bytes)
            return {};
        held.reset();
        std::uint64_t taken = 0;
        const bool fits = memory.take(
            [&](std::uint64_t freeNow, std::uint64_t& peak) {
                free = freeNow;
                peak = wanted.peak();
                return peak <= freeNow;
            },
            taken);
        if (!fits) {
            refusal = notEnoughMemory(wanted, free);
            return Failure{refusal};
        }
        held.emplace(memory, taken);
        return {};
    };
    std::vector<MaterialInput> inputs;
    const auto factsWith = [&](const std::optional<MapFacts>& next) {
        std::vector<MapFacts> facts;
        for (const MaterialInput& input : inputs)
            facts.push_back({input.picture.width(), input.picture.height(), input.picture.format(), input.role});
        for (std::size_t i = facts.size(); next && i < maps.size(); ++i)
            facts.push_back({next->width, next->height, next->held, maps[i].role});
        return facts;
    };
    for (const MapJob& map : maps) {
        std::uint64_t decoded = 0;
        for (const MaterialInput& input : inputs)
            decoded += std::uint64_t(input.picture.sizeInBytes());
        PictureResult input = loadInput(map.input, map.role, [&](const DecodeNeed& decode) {
            return claim(memoryOf(decoded + decode.peakBytes,
                                  factsWith(MapFacts{decode.width, decode.height,
                                                     heldFormatOf(decode.heldBytesPerPixel)}),
                                  job, options));
        });
        if (!input && !refusal.isEmpty())
            return Failure{refusal};
        if (!input)
            return Failure{QStringLiteral("Unable to open ") + inputName(map.input) + QStringLiteral(": ") +
                           input.error};
        const QImage& first = inputs.empty() ? input.value : inputs.front().picture;
        if (input.value.size() != first.size())
            return Failure{
                OtherSizeText(inputName(map.input), input.value.size(), inputName(maps.front().input), first.size())};
        inputs.push_back({std::move(input.value), map.role});
    }
    if (const Done claimed = claim(memoryOf(0, factsWith(std::nullopt), job, options)); !claimed)
        return claimed;

    const QImage& first = inputs.front().picture;
    SelectionRect region =
        options.region.value_or(SelectionRect{0, 0, double(first.width()), double(first.height())});
    if (options.fitPeriod) {
        // A region off the picture is left for the plan to refuse in its own words.
        try {
            const RegionFit fit = FitRegion(viewOf(PatternGuide(inputs)), region, threadsPerPicture);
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
    const Result<CapturePlan> planned = PlanTexturePictures(first.size(), region, settings, inputs.size());
    if (!planned)
        return planned.failure();
    const CapturePlan& plan = planned.value;
    const bool report = options.report != SeamReport::None;
    std::optional<SeamMeasure> original;
    std::vector<QImage> textures;
    if (IsWholePicture(plan, first.width(), first.height())) {
        // The texture is made in the decoded picture's own memory: the region as it was
        // is read before the run changes it.
        if (report) {
            const Result<SeamMeasure> measured = MeasurePictureSeams(first);
            if (!measured)
                return measured.failure();
            original = measured.value;
        }
        Result<std::vector<QImage>> run = MakeTexturesInPlace(std::move(inputs), plan, settings, {}, threadsPerPicture);
        if (!run)
            return run.failure();
        textures = std::move(run.value);
    } else {
        Result<MaterialPictures> run = MakeMaterialPictures(inputs, plan, settings, {}, threadsPerPicture);
        if (!run)
            return run.failure();
        if (report) {
            const Result<SeamMeasure> measured = MeasurePictureSeams(run.value.work[0]);
            if (!measured)
                return measured.failure();
            original = measured.value;
        }
        textures = std::move(run.value.textures);
        // The work pictures are not saved: their memory goes back when `run` ends here,
        // and the inputs' just after, before the encoder's is taken.
    }
    inputs.clear();
    outcome.size = std::pair<std::int64_t, std::int64_t>{textures[0].width(), textures[0].height()};
    if (report) {
        const Result<SeamMeasure> seamless = MeasurePictureSeams(textures[0]);
        if (!seamless)
            return seamless.failure();
        outcome.seams = TextureSeams{*original, seamless.value};
    }
    const SaveOptions save{options.quality, threadsPerPicture, options.compression};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (skip[i])
            continue;
        const QImage& texture = textures[i];
        const Done saved = IsStandardStream(maps[i].output) ? writeToStandardOutput(texture, job, save)
                                                            : SavePicture(texture, maps[i].output, *job.format, save);
        if (!saved) {
            const QString code = QString::fromLatin1(job.format->code);
            const QString name = QFileInfo(maps[i].output).fileName();
            return Failure{(maps.size() > 1 ? QStringLiteral("Unable to save %1 to %2: ").arg(name, code)
                                            : QStringLiteral("Unable to save to %1: ").arg(code)) +
                           saved.error};
        }
        textures[i] = QImage();
    }
    return {};
}

} // namespace

JobOutcome MakeOneTexture(const BatchJob& job, const CliOptions& options, MemoryShare& memory, int threadsPerPicture)
{
    // Memory that ran out on the way is worded here, the same for every step.
    const QString notEnough = QStringLiteral("Not enough memory to make the texture");
    JobOutcome outcome;
    try {
        const Done made =
            makeTexture(job, options, memory, threadsPerPicture, outcome);
        outcome.error = made.kind == FailureKind::OutOfMemory ? notEnough : made.error;
    } catch (const std::bad_alloc&) {
        // The batch's own small allocations (names, texts) have no result to carry a
        // failure in; the picture fails and the batch goes on.
        outcome.error = notEnough;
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

#include "ui/texture_runner.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace tess {
namespace {

const QString kTitle = QStringLiteral("Tessellary");

enum class Refusal { NoWidth, NoHeight, OffPicture, TooLarge };

// A failed run as the old platform worded an error: "Error：" with its number, "：" and
// its description, the colons U+FF1A FULLWIDTH COLON with no blank on either side.
// Memory that could not be had is its error 7; a refused request, 5.
QString FailureText(const Failure& failure)
{
    const bool memory = failure.kind == FailureKind::OutOfMemory;
    return QStringLiteral("Error\uFF1A%1\uFF1A%2")
        .arg(memory ? 7 : 5)
        .arg(memory ? QStringLiteral("Out of memory") : failure.why);
}

// Whether a run may start, and if so its plan.
std::variant<CapturePlan, Refusal> planRun(const std::vector<MaterialInput>& maps, const SelectionRect& selection,
                                           const std::optional<TextureSettings>& settings,
                                           std::uint64_t availableMemory)
{
    if (std::nearbyint(selection.height) < 1)
        return Refusal::NoHeight;
    if (std::nearbyint(selection.width) < 1)
        return Refusal::NoWidth;
    if (maps.empty())
        return Refusal::OffPicture;
    if (!settings)
        return Refusal::TooLarge;
    // The command line's check: the plan, then the run's peak, every map counted, against
    // the memory there is.
    const Result<CapturePlan> planned = PlanMaterialRun(maps, selection, *settings, availableMemory);
    if (!planned) // off the pictures, or too large for the program or for the memory there is
        return planned.kind == FailureKind::Refused ? Refusal::OffPicture : Refusal::TooLarge;
    return planned.value;
}

// Every map's reading, or the first failure.
Result<std::vector<TextureSeams>> measure(const MaterialPictures& made)
{
    std::vector<TextureSeams> seams;
    try {
        for (std::size_t i = 0; i < made.textures.size(); ++i) {
            const Result<TextureSeams> one = MeasureTextureSeams({made.work[i], made.textures[i]});
            if (!one)
                return one.failure();
            seams.push_back(one.value);
        }
    } catch (const std::bad_alloc&) { // the list of readings itself
        return Failure{QStringLiteral("Out of memory"), FailureKind::OutOfMemory};
    }
    return seams;
}

} // namespace

TextureRunner::TextureRunner(Document& document, ShowMessage message, std::function<std::uint64_t()> availableMemory,
                             QObject* parent)
    : QObject(parent), document_(document), message_(std::move(message)), availableMemory_(std::move(availableMemory)),
      pool_(availableMemory_)
{
    connect(&document_, &Document::inputChanged, this, &TextureRunner::dropReading); // of a texture of the input before
    connect(&watcher_, &QFutureWatcherBase::finished, this, &TextureRunner::finish);
    connect(&watcher_, &QFutureWatcherBase::progressValueChanged, this, &TextureRunner::progress);
    connect(&reading_, &QFutureWatcherBase::finished, this, &TextureRunner::finishReading);
}

bool TextureRunner::start()
{
    if (running_)
        return false; // one run at a time
    pool_.stopTouching(); // the run takes what has been touched
    std::vector<MaterialInput> maps = document_.runInputs();
    const std::optional<TextureSettings>& settings = document_.settings();
    auto planned = planRun(maps, document_.selection(), settings, availableMemory_());
    if (const Refusal* refusal = std::get_if<Refusal>(&planned);
        refusal && *refusal == Refusal::TooLarge && pool_.keptBlocks() > 0) {
        // Perhaps for want of memory: the kept blocks are the program's to give back, and
        // the run is refused only without them.
        pool_.drop();
        planned = planRun(maps, document_.selection(), settings, availableMemory_());
    }
    if (const Refusal* refusal = std::get_if<Refusal>(&planned)) {
        switch (*refusal) {
        case Refusal::NoWidth: emit status(QStringLiteral("Width is not enough")); break;
        case Refusal::NoHeight: emit status(QStringLiteral("Height is not enough")); break;
        // A region off the picture: no texture can be made from it.
        case Refusal::OffPicture: emit status(QStringLiteral("Texture not created")); break;
        case Refusal::TooLarge:
            message_({MessageIcon::Information, kTitle, QStringLiteral("Output size is too large"), {}});
            break;
        }
        return false;
    }
    running_ = true;
    emit status(QStringLiteral("Processing, please wait..."));
    emit started();
    const CapturePlan plan = std::get<CapturePlan>(planned);
    made_.reset();
    watcher_.setFuture(QtConcurrent::run([this, maps = std::move(maps), plan,
                                          settings = *settings](QPromise<void>& promise) {
        promise.setProgressRange(0, 100);
        made_.emplace(MakeMaterialPictures(maps, plan, settings, [&](int percent) {
            promise.setProgressValue(percent);
            return !promise.isCanceled();
        }, 0, &pool_));
    }));
    return true;
}

// A work picture and a texture a map, each block as large as the largest map's picture
// needs, so that any map's fits.
void TextureRunner::prepare()
{
    const std::vector<MaterialInput> maps = document_.runInputs();
    const auto planned = planRun(maps, document_.selection(), document_.settings(), availableMemory_());
    const CapturePlan* plan = std::get_if<CapturePlan>(&planned);
    if (!plan)
        return;
    const auto widest = std::max_element(maps.begin(), maps.end(), [](const MaterialInput& a, const MaterialInput& b) {
        return a.picture.depth() < b.picture.depth();
    });
    pool_.prepare(plan->workWidth, plan->workHeight, widest->picture.format(), int(2 * maps.size()));
}

// The worker stops within a row's work; until it has, the status says it is stopping.
void TextureRunner::cancel()
{
    if (!running_ || watcher_.isCanceled())
        return;
    watcher_.cancel();
    emit status(QStringLiteral("Stopping, please wait..."));
}

void TextureRunner::finish()
{
    running_ = false;
    // Stopped: by Esc, or before the worker began.
    const Failure stopped{QStringLiteral("The run was stopped."), FailureKind::Cancelled};
    Result<MaterialPictures> made =
        made_ && !watcher_.isCanceled() ? *std::exchange(made_, std::nullopt) : Result<MaterialPictures>(stopped);
    // Read before it is handed over: whatever the window does with it (a waiting press
    // included) comes after, and so can drop this reading.
    if (made)
        read(made.value);
    emit status(made ? QStringLiteral("Texture created") : QStringLiteral("Texture not created"));
    if (!made && made.kind != FailureKind::Cancelled)
        message_({MessageIcon::None, kTitle, FailureText(made.failure()), {}});
    if (made)
        document_.setTextures(std::move(made.value));
    emit finished(bool(made));
}

void TextureRunner::dropReading()
{
    readingWanted_ = false;
    unread_.reset();
}

void TextureRunner::read(const MaterialPictures& made)
{
    readingWanted_ = true;
    if (readingBusy_) {
        unread_ = made;
        return;
    }
    readingBusy_ = true;
    measured_.reset();
    reading_.setFuture(QtConcurrent::run([this, made] { measured_ = measure(made); }));
}

void TextureRunner::finishReading()
{
    readingBusy_ = false;
    std::optional<Result<std::vector<TextureSeams>>> measured = std::exchange(measured_, std::nullopt);
    if (unread_) {
        read(*std::exchange(unread_, std::nullopt)); // this reading was of an older texture
        return;
    }
    if (!std::exchange(readingWanted_, false))
        return;
    // The texture stays: only its reading is missing, and told as the run's failures are.
    if (*measured)
        document_.setSeams(measured->value);
    else
        message_({MessageIcon::None, kTitle, FailureText(measured->failure()), {}});
}

} // namespace tess

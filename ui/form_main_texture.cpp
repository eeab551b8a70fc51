// The texture run of the main window: "Create Texture" captures the selected region
// into the work picture and blends its edges into the texture, on a worker, while the
// window stays live; the previews then lay both 3 x 3. A run that cannot succeed (a
// selection without pixels, an output too large to hold) is refused before anything
// changes; a run that fails or is stopped (Esc, closing the window) keeps the texture
// that was there before and says so.
#include "ui/form_main.h"

#include "imageio/run/texture_pictures.h"
#include "ui/forms/steps.h"
#include "ui/seam_reading.h"
#include "ui/selection_tool.h"
#include "ui/settings_panel.h"

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <variant>

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

const QString kTitle = QStringLiteral("Tessellary");

enum class Refusal { NoWidth, NoHeight, OffPicture, TooLarge };

// Whether a run may start, and if so its plan.
std::variant<CapturePlan, Refusal> planRun(const QImage& input, const SelectionRect& selection,
                                           const std::optional<TextureSettings>& settings,
                                           std::uint64_t availableMemory)
{
    if (std::nearbyint(selection.height) < 1)
        return Refusal::NoHeight;
    if (std::nearbyint(selection.width) < 1)
        return Refusal::NoWidth;
    if (!settings)
        return Refusal::TooLarge;
    const auto planned = PlanTexturePictures(input, selection, *settings);
    if (const PlanRefusal* refusal = std::get_if<PlanRefusal>(&planned))
        return *refusal == PlanRefusal::TooLarge ? Refusal::TooLarge : Refusal::OffPicture;
    const CapturePlan& plan = std::get<CapturePlan>(planned);
    if (PeakBytes(plan) > availableMemory)
        return Refusal::TooLarge;
    return plan;
}

} // namespace

void FormMain::createClicked()
{
    if (runActive_)
        return; // one run at a time
    if (shared_.InputName.empty()) {
        services_.message({MessageIcon::Information, kTitle, QStringLiteral("Please select a input file"), {}});
        open();
        return; // even when a picture was opened: the user presses the button again
    }
    waitUntilIdle(); // a save under way ends first
    startRun();
}

// The checks, then the run on a worker; the window stays live and shows its progress.
// finishRun() takes the result.
void FormMain::startRun()
{
    MainControls& c = *controls_;
    const std::optional<TextureSettings> settings = settings_->settings();
    const QImage input = c.inputPicture.Picture();
    const auto planned = planRun(input, selection_->selection(), settings, services_.availableMemory());
    if (const Refusal* refusal = std::get_if<Refusal>(&planned)) {
        switch (*refusal) {
        case Refusal::NoWidth: c.statusBar.SetPanelText(2, QStringLiteral("Width is not enough")); break;
        case Refusal::NoHeight: c.statusBar.SetPanelText(2, QStringLiteral("Height is not enough")); break;
        // A region off the picture: no texture can be made from it.
        case Refusal::OffPicture: c.statusBar.SetPanelText(2, QStringLiteral("Texture not created")); break;
        case Refusal::TooLarge:
            services_.message({MessageIcon::Information, kTitle, QStringLiteral("Output size is too large"), {}});
            break;
        }
        return;
    }

    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Hourglass); },
        [&] { c.statusBar.SetPanelText(2, QStringLiteral("Processing, please wait...")); },
        [&] { c.statusBar.ShowProgress(0); },
        [&] { showSelectionSize(); },
    });
    const CapturePlan plan = std::get<CapturePlan>(planned);
    runActive_ = true;
    runWatcher_.setFuture(QtConcurrent::run([input, plan, settings = *settings](QPromise<TexturePictures>& promise) {
        promise.setProgressRange(0, 100);
        promise.addResult(MakeTexturePictures(input, plan, settings, [&](int percent) {
            promise.setProgressValue(percent);
            return !promise.isCanceled();
        }));
    }));
}

void FormMain::cancelRun()
{
    if (runActive_)
        runWatcher_.cancel();
}

// A whole new texture replaces the old one; a run that failed or was stopped leaves
// everything as it was.
void FormMain::finishRun()
{
    MainControls& c = *controls_;
    runActive_ = false;
    const QFuture<TexturePictures> future = runWatcher_.future();
    TexturePictures made = future.resultCount() > 0 ? future.result() : TexturePictures{{}, {}, {}, true};
    if (made) {
        RunSteps(OnFailure::SkipStep, {
            [&] { c.workPicture.SetPicture(made.work); }, // each box takes its picture's size
            [&] { c.texturePicture.SetPicture(made.texture); },
            [&] { c.texturePicture.Refresh(); },
            [&] { c.originalTiles.SetPicture(made.work); }, // laid 3 x 3 at paint time
            [&] { c.seamlessTiles.SetPicture(made.texture); },
            [&] { ShowSeamReading(c.seamReading.get(), made.work, made.texture); },
        });
    }
    RunSteps(OnFailure::SkipStep, {
        [&] { c.statusBar.HideProgress(); },
        [&] { forms::SetMousePointer(this, forms::MousePointer::Default); },
        [&] {
            c.statusBar.SetPanelText(2, made ? QStringLiteral("Texture created") : QStringLiteral("Texture not created"));
        },
        [&] { updateScrollRanges(); },
        [&] {
            if (made && c.tabs.SelectedIndex() == 1)
                c.tabs.Select(2);
        },
    });
    if (!made && !made.stopped)
        services_.message({MessageIcon::None, kTitle, made.error, {}});
    emit runFinished();
}

} // namespace tess

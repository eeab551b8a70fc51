// The texture run of the main window: "Create Texture" captures the selected region
// into the work picture, blends its edges into the texture, and builds the two tiled
// previews. A run that cannot succeed (a selection without pixels, an output too large
// to hold) is refused before anything changes; a run that fails keeps the texture that
// was there before and says so.
#include "ui/form_main.h"

#include "engine/engine_error.h"
#include "engine/tile_pixels.h"
#include "imageio/picture_views.h"
#include "imageio/texture_pictures.h"
#include "ui/forms/steps.h"
#include "ui/selection_tool.h"
#include "ui/settings_panel.h"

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
    CapturePlan plan;
    try {
        plan = PlanTexture(input.width(), input.height(), selection, *settings);
    } catch (const EngineError& error) {
        return error.number() == EngineError::overflow().number() ? Refusal::TooLarge : Refusal::OffPicture;
    }
    if (PeakBytes(plan) > availableMemory)
        return Refusal::TooLarge;
    return plan;
}

} // namespace

void FormMain::createClicked()
{
    if (shared_.InputName.empty()) {
        services_.message({MessageIcon::Information, kTitle, QStringLiteral("Please select a input file"), {}});
        open();
        return; // even when a picture was opened: the user presses the button again
    }
    if (!createTexture())
        return;
    RunStep([this] {
        if (controls_->tabs.SelectedIndex() == 1)
            controls_->tabs.Select(2);
    });
}

bool FormMain::createTexture()
{
    MainControls& c = *controls_;
    const std::optional<TextureSettings> settings = settings_->settings();
    const auto planned = planRun(c.inputPicture.Picture(), selection_->selection(), settings,
                                 services_.availableMemory());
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
        return false;
    }

    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Hourglass); },
        [&] { c.statusBar.SetPanelText(2, QStringLiteral("Processing, please wait...")); },
        [&] { showSelectionSize(); },
    });
    // Made aside; the old texture is replaced only by a whole new one.
    TexturePictures made = MakeTexturePictures(c.inputPicture.Picture(), std::get<CapturePlan>(planned), *settings);
    if (made) {
        RunSteps(OnFailure::SkipStep, {
            [&] { c.workPicture.SetPicture(made.work); }, // each box takes its picture's size
            [&] { c.texturePicture.SetPicture(made.texture); },
            [&] { c.texturePicture.Refresh(); },
            [&] { buildTilePreview(); },
        });
    }
    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Default); },
        [&] {
            c.statusBar.SetPanelText(2, made ? QStringLiteral("Texture created") : QStringLiteral("Texture not created"));
        },
        [&] { updateScrollRanges(); },
    });
    if (!made)
        services_.message({MessageIcon::None, kTitle, made.error, {}});
    return true;
}

// Both tile boxes at three times the work picture's size: the work picture under
// "Original" and the texture under "Seamless". A tiling that cannot be made leaves
// that box as it was.
void FormMain::buildTilePreview()
{
    MainControls& c = *controls_;
    const std::pair<const QImage*, forms::PictureBox*> pairs[] = {{&c.workPicture.Picture(), &c.originalTiles},
                                                                  {&c.texturePicture.Picture(), &c.seamlessTiles}};
    for (const auto& [source, tiles] : pairs) {
        RunStep([&] {
            QImage tiled(3 * source->width(), 3 * source->height(), QImage::Format_RGB32);
            if (tiled.isNull())
                throw EngineError::outOfMemory();
            TilePixels(viewOf(*source), viewOf(tiled));
            tiles->SetWidth(tiled.width() * forms::kTwipsPerPixel);
            tiles->SetHeight(tiled.height() * forms::kTwipsPerPixel);
            tiles->SetPicture(tiled);
            tiles->Refresh();
        });
    }
}

} // namespace tess

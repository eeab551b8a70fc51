// The texture run of the main window: "Create Texture" captures the selected region
// into the work picture, blends its edges into the texture, and builds the two tiled
// previews. A run that cannot succeed (a selection without pixels, an output too large
// to hold) is refused before anything changes; a run whose texture-making step fails
// keeps the texture that was there before.
#include "ui/form_main.h"

#include "common/number_reading.h"
#include "engine/blend_edges.h"
#include "engine/engine_error.h"
#include "engine/tile_pixels.h"
#include "ui/forms/steps.h"

#include <cmath>

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

const QString kTitle = QStringLiteral("Tessellary");

// What a run holds at its peak, in bytes per work-picture pixel: the work picture, the
// pixel buffer, the new texture and the old one, the tile source, the tiled buffer and
// the two tile pictures (old and new), each four bytes a pixel, a tiled one nine times.
constexpr std::uint64_t kPeakBytesPerPixel = 4 * (1 + 1 + 1 + 1 + 1 + 9 + 9 + 9 + 9);

QImage blankPicture(const CapturePlan& plan) { return QImage(plan.workWidth, plan.workHeight, QImage::Format_RGB32); }

} // namespace

void FormMain::showMessage(MessageIcon icon, const QString& text)
{
    RunStep([&] { services_.message(icon, kTitle, text); });
}

void FormMain::CmdCreate_Click()
{
    if (shared_.InputName.empty()) {
        showMessage(MessageIcon::Information, QStringLiteral("Please select a input file"));
        M_Open_Click();
        return; // even when a picture was opened: the user presses the button again
    }
    if (!CreateTexture())
        return;
    RunStep([this] {
        if (controls_->TabStrip1.SelectedIndex() == 1)
            controls_->TabStrip1.Select(2);
    });
}

// The checks before a run; nothing when it must not start.
std::optional<CapturePlan> FormMain::planRun()
{
    FormMainControls& c = *controls_;
    const forms::Shape& selection = c.SelectSP;
    const bool noWidth = std::nearbyint(selection.Width()) < 1;
    const bool noHeight = std::nearbyint(selection.Height()) < 1;
    if (noWidth || noHeight) {
        RunStep([&] {
            c.StatusBar1.SetPanelText(2, noHeight ? QStringLiteral("Height is not enough")
                                                  : QStringLiteral("Width is not enough"));
        });
        return std::nullopt;
    }
    const bool resize = c.CheckResize->checkState() == Qt::Checked;
    const std::optional<std::int32_t> width = ReadWholeNumberInRange(c.TextW->text().toStdString());
    const std::optional<std::int32_t> height = ReadWholeNumberInRange(c.TextH->text().toStdString());
    std::optional<CapturePlan> plan;
    if (!resize || (width && height)) {
        try {
            plan = PlanCapture(c.PictureSrc.Picture().width(), c.PictureSrc.Picture().height(),
                               {selection.Left(), selection.Top(), selection.Width(), selection.Height()}, resize,
                               width.value_or(0), height.value_or(0));
        } catch (const EngineError& error) {
            if (error.number() != EngineError::overflow().number()) {
                // A region off the picture: no texture can be made from it.
                RunStep([&] { c.StatusBar1.SetPanelText(2, QStringLiteral("Texture not created")); });
                return std::nullopt;
            }
        }
    }
    const auto fits = [&] {
        const std::uint64_t pixels = std::uint64_t(plan->workWidth) * std::uint64_t(plan->workHeight);
        return pixels * kPeakBytesPerPixel <= services_.availableMemory();
    };
    if (!plan || !fits()) {
        showMessage(MessageIcon::Information, QStringLiteral("Output size is too large"));
        return std::nullopt;
    }
    return plan;
}

bool FormMain::CreateTexture()
{
    FormMainControls& c = *controls_;
    const std::optional<CapturePlan> plan = planRun();
    if (!plan)
        return false;

    const int failuresBefore = transferFailures_;
    bool made = false;
    QImage texture;
    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Hourglass); },
        [&] { c.StatusBar1.SetPanelText(2, QStringLiteral("Processing, please wait...")); },
        [&] { ShowSelectionSize(); },
    });
    // The texture is made aside and replaces the old one only once it is whole.
    RunStep([&] {
        CaptureSelection(*plan);
        Bitmap.ReadPixels(c.PictureTmp.constImageView(), Bitmap.PixelBuffer);
        if (transferFailures_ != failuresBefore)
            return;
        BlendEdges(Bitmap.PixelBuffer, c.SlideB[0]->get()->value(), c.SlideB[1]->get()->value(),
                   c.OptionB[0]->get()->isChecked() ? VerticalEdge::Top : VerticalEdge::Bottom,
                   c.OptionB[3]->get()->isChecked() ? HorizontalEdge::Left : HorizontalEdge::Right);
        texture = blankPicture(*plan);
        Bitmap.WritePixels(Bitmap.PixelBuffer, {texture.bits(), texture.width(), texture.height(),
                                                texture.bytesPerLine()});
        made = transferFailures_ == failuresBefore;
    });
    if (made) {
        RunSteps(OnFailure::SkipStep, {
            [&] { c.PictureDes.SetVisible(false); },
            [&] { c.PictureDes.SetPicture(texture); }, // the box takes the texture's size
            [&] { c.PictureDes.Refresh(); },
            [&] { c.PictureDes.SetVisible(true); },
            // The work picture written back with its own pixels: the buffer ends the run
            // holding the captured region, unblended.
            [&] { Bitmap.ReadPixels(c.PictureTmp.constImageView(), Bitmap.PixelBuffer); },
            [&] { c.PictureTmp.Cls(); },
            [&] { Bitmap.WritePixels(Bitmap.PixelBuffer, c.PictureTmp.imageView()); },
            [&] { c.PictureTmp.Refresh(); },
            [&] { BuildTilePreview(); },
        });
    }
    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Default); },
        [&] { c.StatusBar1.SetPanelText(2, made ? QStringLiteral("Texture created") : QStringLiteral("Texture not created")); },
        [&] { UpdateScrollRanges(); },
    });
    return true;
}

// The selected region of the input picture, as loaded (never what is drawn over it),
// into the work picture, resampled when "Resize:" is ticked. The clipboard is not used.
void FormMain::CaptureSelection(const CapturePlan& plan)
{
    FormMainControls& c = *controls_;
    QImage work = blankPicture(plan);
    if (work.isNull())
        throw EngineError::outOfMemory();
    const QImage& input = c.PictureSrc.Picture();
    tess::CaptureSelection({input.constBits(), input.width(), input.height(), input.bytesPerLine()}, plan,
                           {work.bits(), work.width(), work.height(), work.bytesPerLine()});
    c.PictureTmp.SetPicture(work); // the box sizes itself to it
    c.PictureTmp.Refresh();
}

// Both tile boxes at three times the work picture's size: the work picture under
// "Original" and the texture under "Seamless". A tiling that fails shows the
// transfer's own message and leaves that box as it was.
void FormMain::BuildTilePreview()
{
    FormMainControls& c = *controls_;
    const std::pair<forms::PictureBox*, forms::PictureBox*> pairs[] = {{&c.PictureTmp, &c.PicTile1},
                                                                       {&c.PictureDes, &c.PicTile2}};
    for (const auto& [source, tiles] : pairs) {
        BottomUpBgrxBuffer tiled;
        RunSteps(OnFailure::SkipStep, {
            [&] { tiles->SetWidth(3 * source->Width()); },
            [&] { tiles->SetHeight(3 * source->Height()); },
            [&] { Bitmap.ReadPixels(source->constImageView(), Bitmap.PixelBuffer); },
            [&] { tiled = TilePixels(Bitmap.PixelBuffer); },
            [&] { Bitmap.WritePixels(tiled, tiles->imageView()); },
            [&] { tiles->Refresh(); },
        });
    }
}

} // namespace tess

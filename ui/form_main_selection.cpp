// The selection tool of the main window: the rectangle SelectSP over the input picture,
// drawn by dragging in Select mode and shifted in Move selection mode (any mouse
// button), Select All, the size in status panel 1, the size warnings in panel 2, and
// the flashing outline.
#include "ui/form_main.h"

#include "ui/forms/forms_error.h"
#include "ui/forms/steps.h"

#include <QApplication>
#include <cmath>
#include <limits>
#include <optional>

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

constexpr double kSmallestSize = 6; // a side this long or shorter brings a warning

// A position rounded to a whole pixel, halves to the even neighbour.
std::int32_t wholePixel(double value)
{
    const double whole = std::nearbyint(value);
    if (!(whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max()))
        throw forms::FormsError(6, "Overflow");
    return std::int32_t(whole);
}

// A size as the status bar shows it: up to seven significant digits, no trailing zeros.
QString sizeText(double value) { return QString::number(float(value), 'g', 7).toUpper(); }

QColor windowBackground() { return QApplication::palette().color(QPalette::Base); }

} // namespace

void FormMain::connectSelectionTool()
{
    FormMainControls& c = *controls_;
    c.PictureSrc.onMouse([this](forms::PictureBox::MouseAction action, Qt::MouseButton, Qt::KeyboardModifiers,
                                float x, float y) {
        switch (action) {
        case forms::PictureBox::MouseAction::Down: PictureSrc_MouseDown(x, y); break;
        case forms::PictureBox::MouseAction::Move: PictureSrc_MouseMove(x, y); break;
        case forms::PictureBox::MouseAction::Up: PictureSrc_MouseUp(); break;
        }
    });
    connect(c.CmdSelectAll.get(), &QPushButton::clicked, this, &FormMain::CmdSelectAll_Click);
    connect(c.CheckFlash.get(), &QCheckBox::toggled, this, &FormMain::CheckFlash_Click);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &FormMain::Timer1_Timer);
    Timer1.start();
}

void FormMain::PictureSrc_MouseDown(float x, float y)
{
    forms::Shape& selection = controls_->SelectSP;
    RunSteps(OnFailure::SkipStep, {
        [&] { Dragging = true; },
        [&] {
            if (SelectionMode != 0)
                return;
            AnchorX = CornerX = wholePixel(x);
            AnchorY = CornerY = wholePixel(y);
        },
        [&] {
            if (SelectionMode != 1)
                return;
            GrabX = wholePixel(x);
            GrabY = wholePixel(y);
            GrabLeft = float(selection.Left());
            GrabTop = float(selection.Top());
        },
        [&] { controls_->StatusBar1.SetPanelText(2, {}); },
    });
}

void FormMain::PictureSrc_MouseMove(float x, float y)
{
    FormMainControls& c = *controls_;
    forms::Shape& selection = c.SelectSP;
    if (Dragging && SelectionMode == 0) {
        // The rectangle spans from the anchor to the corner, which stays on the picture.
        const double right = c.PictureSrc.ScaleWidth();
        const double bottom = c.PictureSrc.ScaleHeight();
        RunSteps(OnFailure::SkipStep, {
            [&] { CornerX = x > right ? wholePixel(right) : wholePixel(x); },
            [&] { CornerY = y > bottom ? wholePixel(bottom) : wholePixel(y); },
            [&] { CornerX = std::max(CornerX, 0); },
            [&] { CornerY = std::max(CornerY, 0); },
            [&] {
                if (CornerX > AnchorX) {
                    selection.SetWidth(double(CornerX) - AnchorX);
                    selection.SetLeft(AnchorX);
                } else {
                    selection.SetWidth(double(AnchorX) - CornerX);
                    selection.SetLeft(CornerX);
                }
            },
            [&] {
                if (CornerY > AnchorY) {
                    selection.SetHeight(double(CornerY) - AnchorY);
                    selection.SetTop(AnchorY);
                } else {
                    selection.SetHeight(double(AnchorY) - CornerY);
                    selection.SetTop(CornerY);
                }
            },
        });
    } else if (Dragging && SelectionMode == 1) {
        // Each axis on its own: an edge that would leave the picture stays where the
        // last allowed movement put it. The sum is compared in single precision, as the
        // rectangle keeps its place.
        const auto follow = [](double grabbed, double moved, double size, double limit) -> std::optional<float> {
            const double edge = grabbed + moved;
            if (float(edge + size) > limit || edge < 0)
                return std::nullopt;
            return float(edge);
        };
        RunSteps(OnFailure::SkipStep, {
            [&] {
                if (const auto left = follow(GrabLeft, double(x) - GrabX, selection.Width(), c.PictureSrc.ScaleWidth()))
                    selection.SetLeft(*left);
            },
            [&] {
                if (const auto top = follow(GrabTop, double(y) - GrabY, selection.Height(), c.PictureSrc.ScaleHeight()))
                    selection.SetTop(*top);
            },
        });
    }
    ShowSelectionSize();
}

void FormMain::PictureSrc_MouseUp()
{
    forms::Shape& selection = controls_->SelectSP;
    forms::StatusBar& status = controls_->StatusBar1;
    RunSteps(OnFailure::SkipStep, {
        [&] { Dragging = false; },
        [&] {
            if (selection.Width() <= kSmallestSize)
                status.SetPanelText(2, QStringLiteral("Width is not enough"));
        },
        [&] {
            if (selection.Height() <= kSmallestSize)
                status.SetPanelText(2, QStringLiteral("Height is not enough"));
        },
    });
}

void FormMain::ShowSelectionSize()
{
    const forms::Shape& selection = controls_->SelectSP;
    RunStep([&] {
        controls_->StatusBar1.SetPanelText(1, QStringLiteral("Size: ") + sizeText(selection.Width())
                                                  + QStringLiteral(" x ") + sizeText(selection.Height()));
    });
}

void FormMain::CmdSelectAll_Click()
{
    FormMainControls& c = *controls_;
    RunSteps(OnFailure::SkipStep, {
        [&] { c.SelectSP.SetLeft(0); },
        [&] { c.SelectSP.SetTop(0); },
        [&] { c.SelectSP.SetWidth(c.PictureSrc.ScaleWidth()); },
        [&] { c.SelectSP.SetHeight(c.PictureSrc.ScaleHeight()); },
        [&] { ShowSelectionSize(); },
    });
}

void FormMain::CheckFlash_Click()
{
    RunStep([this] {
        if (controls_->CheckFlash->isChecked())
            Timer1.start();
        else
            Timer1.stop();
    });
}

void FormMain::Timer1_Timer()
{
    forms::Shape& selection = controls_->SelectSP;
    RunStep([&] {
        selection.SetBorderColor(selection.BorderColor() == windowBackground() ? QColor(Qt::black) : windowBackground());
    });
}

} // namespace tess

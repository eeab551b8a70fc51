// Seeing what a run will do: the bands it will blend, shaded on the input picture as
// the settings change. Moving about big pictures: the wheel scrolls the pane under the pointer (Shift+wheel
// sideways), and each pane has a zoom - Ctrl+wheel about the pointer, Ctrl+plus and
// Ctrl+minus by steps, Ctrl+0 to fit the pane, Ctrl+1 for 100 % - shown in the status
// bar. A zoomed picture box still counts picture pixels, so the selection, its size
// and the texture stay the same at any zoom; only the screen and the scroll ranges
// follow.
#include "ui/form_main.h"

#include "imageio/run/texture_pictures.h"
#include "ui/forms/steps.h"
#include "ui/selection_tool.h"
#include "ui/settings_panel.h"

#include <QKeySequence>
#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tess {
namespace {

constexpr int kWheelStepPixels = 48; // one notch of the wheel
constexpr double kZoomSteps[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1, 1.5, 2, 3, 4, 6, 8};

} // namespace

std::vector<forms::PictureBox*> FormMain::picturesOf(Pane pane)
{
    MainControls& c = *controls_;
    switch (pane) {
    case Pane::Input: return {&c.inputPicture};
    case Pane::Output: return {&c.texturePicture};
    case Pane::Preview: break;
    }
    return {&c.originalTiles, &c.seamlessTiles}; // both previews share one offset and zoom
}

Pane FormMain::currentPane() const
{
    const int tab = controls_->tabs.SelectedIndex();
    return tab >= 1 && tab <= 3 ? kPanes[std::size_t(tab - 1)] : Pane::Input;
}

void FormMain::connectNavigation()
{
    dragScroll_.setInterval(40);
    connect(&dragScroll_, &QTimer::timeout, this, &FormMain::scrollTowardsDrag);
    // The pictures too: a wheel event the program makes itself does not pass from a
    // picture to its pane.
    for (const Pane pane : kPanes) {
        controls_->pane(pane).widget()->installEventFilter(this);
        for (forms::PictureBox* picture : picturesOf(pane))
            picture->widget()->installEventFilter(this);
    }
    const struct {
        QKeySequence keys;
        void (FormMain::*zoom)();
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &FormMain::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &FormMain::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &FormMain::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &FormMain::zoomToFit},
        {QKeySequence(Qt::CTRL | Qt::Key_1), &FormMain::zoomToActualSize},
    };
    for (const auto& shortcut : shortcuts)
        connect(new QShortcut(shortcut.keys, this), &QShortcut::activated, this, shortcut.zoom);
}

bool FormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == controls_->inputPicture.widget())
        followDrag(event);
    if (event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    for (const Pane pane : kPanes) {
        QWidget* box = controls_->pane(pane).widget();
        const auto* target = qobject_cast<QWidget*>(watched);
        if (!target || (target != box && target->parentWidget() != box))
            continue;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const double notches = double(delta.y() != 0 ? delta.y() : delta.x()) / 120;
        if (wheel->modifiers() & Qt::ControlModifier) {
            zoomPane(pane, std::pow(std::sqrt(2.0), notches) * picturesOf(pane).front()->Zoom(),
                     target->mapTo(box, wheel->position()));
        } else {
            const bool sideways = (wheel->modifiers() & Qt::ShiftModifier) || delta.y() == 0;
            forms::ScrollBar& bar = sideways ? controls_->horizontalScrollOf(pane) : controls_->verticalScrollOf(pane);
            bar.SetValue(std::clamp(bar.Value() - int(std::lround(notches * kWheelStepPixels)), 0, bar.Max()));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A drag that leaves the visible part of the input pane scrolls it that way, by the
// distance it went past, as long as it stays out; the selection follows as if the
// pointer had moved.
void FormMain::followDrag(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        dragScroll_.stop();
        return;
    }
    const auto* mouse = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event) : nullptr;
    if (!mouse || mouse->buttons() == Qt::NoButton)
        return;
    dragPointer_ = mouse->globalPosition();
    dragButtons_ = mouse->buttons();
    if (!dragScroll_.isActive())
        scrollTowardsDrag(); // at once, then while the pointer stays out
}

void FormMain::scrollTowardsDrag()
{
    MainControls& c = *controls_;
    QWidget* pane = c.inputPane.widget();
    QWidget* picture = c.inputPicture.widget();
    const QPointF at = pane->mapFromGlobal(dragPointer_);
    const QSizeF visible = visibleSize(Pane::Input);
    const auto past = [](double position, double size) {
        return position < 0 ? position : position > size ? position - size : 0.0;
    };
    const int dx = int(std::clamp(past(at.x(), visible.width()), -40.0, 40.0));
    const int dy = int(std::clamp(past(at.y(), visible.height()), -40.0, 40.0));
    if (dx == 0 && dy == 0) {
        dragScroll_.stop();
        return;
    }
    dragScroll_.start();
    forms::ScrollBar& across = c.horizontalScrollOf(Pane::Input);
    forms::ScrollBar& down = c.verticalScrollOf(Pane::Input);
    across.SetValue(std::clamp(across.Value() + dx, 0, across.Max()));
    down.SetValue(std::clamp(down.Value() + dy, 0, down.Max()));
    const QPointF local = picture->mapFromGlobal(dragPointer_);
    QMouseEvent move(QEvent::MouseMove, local, dragPointer_, Qt::NoButton, dragButtons_, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
}

void FormMain::zoomIn()
{
    const double now = picturesOf(currentPane()).front()->Zoom();
    const auto next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), now * 1.0001);
    zoomPane(currentPane(), next == std::end(kZoomSteps) ? now : *next, std::nullopt);
}

void FormMain::zoomOut()
{
    const double now = picturesOf(currentPane()).front()->Zoom();
    const auto below = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), now * 0.9999);
    zoomPane(currentPane(), below == std::begin(kZoomSteps) ? now : *(below - 1), std::nullopt);
}

void FormMain::zoomToActualSize() { zoomPane(currentPane(), 1, std::nullopt); }

void FormMain::zoomToFit()
{
    const Pane pane = currentPane();
    const QSizeF shown = shownPictureSize(*picturesOf(pane).front());
    if (shown.isEmpty())
        return;
    const QSizeF visible = visibleSize(pane);
    zoomPane(pane, std::min(visible.width() / shown.width(), visible.height() / shown.height()), std::nullopt);
}

// The part of a pane its scroll bars leave free, in pixels.
QSizeF FormMain::visibleSize(Pane pane)
{
    const forms::PictureBox& box = controls_->pane(pane);
    return QSizeF(box.Width() - kScrollBarTwips, box.Height() - kScrollBarTwips) / forms::kTwipsPerPixel;
}

// A box's picture as laid out at 100 %: the picture times its tiles, in picture pixels.
QSizeF FormMain::shownPictureSize(const forms::PictureBox& box)
{
    return QSizeF(box.Picture().size()) * box.Tiles();
}

// The picture point under `anchor` (pane pixels; the middle of the visible part when
// there is none) stays where it is.
void FormMain::zoomPane(Pane pane, double zoom, std::optional<QPointF> anchor)
{
    MainControls& c = *controls_;
    const std::vector<forms::PictureBox*> pictures = picturesOf(pane);
    forms::PictureBox& first = *pictures.front();
    const QSizeF visible = visibleSize(pane);
    zoom = std::clamp(zoom, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    if (const QSizeF shown = shownPictureSize(first); !shown.isEmpty()) {
        // No further in than the scroll bars can reach across.
        zoom = std::min({zoom, (32767 + visible.width()) / shown.width(), (32767 + visible.height()) / shown.height()});
    }
    const QPointF at = anchor.value_or(QPointF(visible.width() / 2, visible.height() / 2));
    forms::ScrollBar& across = c.horizontalScrollOf(pane);
    forms::ScrollBar& down = c.verticalScrollOf(pane);
    const double before = first.Zoom();
    const QPointF point((across.Value() + at.x()) / before, (down.Value() + at.y()) / before);
    for (forms::PictureBox* picture : pictures)
        forms::RunStep([&] { picture->SetZoom(zoom); });
    updateScrollRanges();
    across.SetValue(std::clamp(int(std::lround(point.x() * zoom - at.x())), 0, across.Max()));
    down.SetValue(std::clamp(int(std::lround(point.y() * zoom - at.y())), 0, down.Max()));
    scrollPane(pane);
    showZoom();
}

// The bands the blend will mix, shaded inside the selection: the strength's share of
// the work picture along each chosen edge, whatever the zoom or the output size.
void FormMain::showBands()
{
    MainControls& c = *controls_;
    std::vector<QRectF> bands;
    const std::optional<TextureSettings> settings = settings_->settings();
    const QImage& input = c.inputPicture.Picture();
    const auto planned = settings && !input.isNull() ? PlanTexturePictures(input, selection_->selection(), *settings)
                                                     : std::variant<CapturePlan, PlanRefusal>(PlanRefusal::OffPicture);
    // A selection no texture can come from has no bands, nor a method without them.
    const CapturePlan* plan = std::get_if<CapturePlan>(&planned);
    if (plan && MethodHasBands(settings->method)) {
        const double across = double(BandWidth(settings->horizontalStrength, plan->workWidth - 1)) / plan->workWidth;
        const double down = double(BandWidth(settings->verticalStrength, plan->workHeight - 1)) / plan->workHeight;
        if (across > 0)
            bands.emplace_back(settings->horizontalEdge == HorizontalEdge::Left ? 0 : 1 - across, 0, across, 1);
        if (down > 0)
            bands.emplace_back(0, settings->verticalEdge == VerticalEdge::Top ? 0 : 1 - down, 1, down);
    }
    forms::RunStep([&] { c.selectionOutline.SetShading(std::move(bands)); });
}

void FormMain::showZoom()
{
    const double zoom = picturesOf(currentPane()).front()->Zoom();
    forms::RunStep([&] { controls_->statusBar.SetPanelText(3, QStringLiteral("%1 %").arg(std::lround(zoom * 100))); });
}

} // namespace tess

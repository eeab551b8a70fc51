#include "ui/pane_view.h"

#include <QApplication>
#include <QWidget>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tess {
namespace {

constexpr int kWheelStepPixels = forms::ScrollBar::kSmallStep; // one notch of the wheel
constexpr double kZoomSteps[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1, 1.5, 2, 3, 4, 6, 8};

constexpr double kLargestShown = QWIDGETSIZE_MAX;

// A box's picture as laid out at 100 %: the picture times its tiles, in picture pixels.
QSizeF shownSize(const forms::PictureBox& box) { return QSizeF(box.Picture().size()) * box.Tiles(); }

} // namespace

PaneView::PaneView(forms::PictureBox& pane, std::vector<forms::PictureBox*> pictures, forms::ScrollBar& vertical,
                   forms::ScrollBar& horizontal, QObject* parent)
    : QObject(parent), pane_(pane), pictures_(std::move(pictures)), vertical_(vertical), horizontal_(horizontal)
{
    vertical_.onChange([this](int) { scrollPictures(); });
    horizontal_.onChange([this](int) { scrollPictures(); });
    // The pictures too: a wheel event the program makes itself does not pass from a
    // picture to its pane.
    pane_.widget()->installEventFilter(this);
    // A click on the pane takes the focus from a number field, so that Ctrl+C and Ctrl+V
    // act on the pictures again.
    pane_.widget()->setFocusPolicy(Qt::ClickFocus);
    for (forms::PictureBox* picture : pictures_)
        picture->widget()->installEventFilter(this);
    // And the bars, which would otherwise scroll themselves by their own small step.
    vertical_.widget()->installEventFilter(this);
    horizontal_.widget()->installEventFilter(this);
    dragScroll_.setInterval(40);
    connect(&dragScroll_, &QTimer::timeout, this, &PaneView::scrollTowardsDrag);
}

void PaneView::followDragsOn(forms::PictureBox& picture) { dragged_ = picture.widget(); }

void PaneView::zoomIn()
{
    const auto next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom() * 1.0001);
    zoomTo(next == std::end(kZoomSteps) ? zoom() : *next);
}

void PaneView::zoomOut()
{
    const auto below = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom() * 0.9999);
    zoomTo(below == std::begin(kZoomSteps) ? zoom() : *(below - 1));
}

void PaneView::zoomToActualSize() { zoomTo(1); }

// Fitting is kept as a mode: a new picture or a new pane size is fitted again, until
// another zoom is chosen.
void PaneView::zoomToFit()
{
    if (shownSize(*pictures_.front()).isEmpty())
        return;
    zoomTo(fitZoom());
    fitting_ = true;
}

// The zoom at which the whole picture, every tile of it, fits the visible part; the
// zoom may go this far out however big the picture, so the whole of it can be judged.
double PaneView::fitZoom() const
{
    const QSizeF shown = shownSize(*pictures_.front());
    if (shown.isEmpty())
        return 1;
    const QSizeF visible = visibleSize();
    return std::min(visible.width() / shown.width(), visible.height() / shown.height());
}

// The part of the pane its scroll bars leave free, in pixels.
QSizeF PaneView::visibleSize() const
{
    return QSizeF(pane_.Width() - kScrollBarTwips, pane_.Height() - kScrollBarTwips) / forms::kTwipsPerPixel;
}

// From the fit (or the first step, if further out) to the last step, and no further in
// than a widget can be wide or tall on screen (Qt's limit, far beyond what the scroll
// bars can reach).
double PaneView::reachable(double zoom) const
{
    zoom = std::clamp(zoom, std::min(kZoomSteps[0], fitZoom()), kZoomSteps[std::size(kZoomSteps) - 1]);
    if (const QSizeF shown = shownSize(*pictures_.front()); !shown.isEmpty())
        zoom = std::min({zoom, kLargestShown / shown.width(), kLargestShown / shown.height()});
    return zoom;
}

void PaneView::zoomTo(double zoom, std::optional<QPointF> anchor)
{
    fitting_ = false;
    forms::PictureBox& first = *pictures_.front();
    const QSizeF visible = visibleSize();
    zoom = reachable(zoom);
    const QPointF at = anchor.value_or(QPointF(visible.width() / 2, visible.height() / 2));
    const double before = first.Zoom();
    const QPointF point((horizontal_.Value() + at.x()) / before, (vertical_.Value() + at.y()) / before);
    for (forms::PictureBox* picture : pictures_)
        picture->SetZoom(zoom);
    updateScrollRange();
    horizontal_.SetValue(std::clamp(int(std::lrint(point.x() * zoom - at.x())), 0, horizontal_.Max()));
    vertical_.SetValue(std::clamp(int(std::lrint(point.y() * zoom - at.y())), 0, vertical_.Max()));
    scrollPictures();
    emit zoomChanged(zoom);
}

// The number of pixels by which the picture overhangs the part of the pane left free by
// the scroll bars, or 0; a page is what shows of it.
void PaneView::updateScrollRange()
{
    if (fitting_ && !shownSize(*pictures_.front()).isEmpty() && zoom() != reachable(fitZoom())) {
        zoomToFit(); // which sets the range
        return;
    }
    const QSizeF visible = visibleSize();
    horizontal_.SetPage(visible.width());
    vertical_.SetPage(visible.height());
    const forms::PictureBox& picture = *pictures_.front();
    const auto overhang = [](double paneSize, double pictureSize) {
        const double visible = paneSize - kScrollBarTwips;
        return visible >= pictureSize ? 0.0 : std::nearbyint((pictureSize - visible) / forms::kTwipsPerPixel);
    };
    horizontal_.SetMax(overhang(pane_.Width(), picture.Width()));
    vertical_.SetMax(overhang(pane_.Height(), picture.Height()));
}

void PaneView::scrollPictures()
{
    const double left = -horizontal_.Value() * forms::kTwipsPerPixel;
    const double top = -vertical_.Value() * forms::kTwipsPerPixel;
    for (forms::PictureBox* picture : pictures_) {
        picture->SetLeft(left);
        picture->SetTop(top);
    }
}

bool PaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dragged_)
        followDrag(event);
    if (event->type() == QEvent::Wheel) {
        wheel(qobject_cast<QWidget*>(watched), *static_cast<QWheelEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PaneView::wheel(QWidget* target, const QWheelEvent& event)
{
    const QPoint delta = event.angleDelta();
    const double notches = double(delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (event.modifiers() & Qt::ControlModifier) {
        zoomTo(std::pow(std::sqrt(2.0), notches) * zoom(), target->mapTo(pane_.widget(), event.position()));
        return;
    }
    const bool sideways =
        (event.modifiers() & Qt::ShiftModifier) || delta.y() == 0 || target == horizontal_.widget();
    forms::ScrollBar& bar = sideways ? horizontal_ : vertical_;
    bar.SetValue(std::clamp(bar.Value() - int(std::lrint(notches * kWheelStepPixels)), 0, bar.Max()));
}

// A drag that leaves the visible part of the pane scrolls it that way, by the distance
// it went past, as long as it stays out; the picture gets a move as if the pointer had
// moved, so a selection follows.
void PaneView::followDrag(QEvent* event)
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

void PaneView::scrollTowardsDrag()
{
    const QPointF at = pane_.widget()->mapFromGlobal(dragPointer_);
    const QSizeF visible = visibleSize();
    const auto past = [](double position, double size) {
        return position < 0 ? position : position > size ? position - size : 0.0;
    };
    const int dx = int(std::nearbyint(std::clamp(past(at.x(), visible.width()), -40.0, 40.0)));
    const int dy = int(std::nearbyint(std::clamp(past(at.y(), visible.height()), -40.0, 40.0)));
    if (dx == 0 && dy == 0) {
        dragScroll_.stop();
        return;
    }
    dragScroll_.start();
    horizontal_.SetValue(std::clamp(horizontal_.Value() + dx, 0, horizontal_.Max()));
    vertical_.SetValue(std::clamp(vertical_.Value() + dy, 0, vertical_.Max()));
    QMouseEvent move(QEvent::MouseMove, dragged_->mapFromGlobal(dragPointer_), dragPointer_, Qt::NoButton,
                     dragButtons_, Qt::NoModifier);
    QApplication::sendEvent(dragged_, &move);
}

} // namespace tess

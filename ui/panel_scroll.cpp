/*
 * Turns a scroll bar's value into the vertical position of a panel. place() stores the geometry in
 * twips and gives the bar its range in pixels; movePanel() works out the position from both, and
 * runs again whenever the value changes, be it through the bar, a forwarded wheel event or a focus
 * change.
 */
#include "ui/panel_scroll.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tess {
namespace {

int Pixels(double twips) { return int(std::nearbyint(twips / forms::kTwipsPerPixel)); }

constexpr int kFocusMargin = 6; // pixels kept above and below a control the focus moves to

} // namespace

PanelScroll::PanelScroll(forms::PictureBox& panel)
    : QObject(panel.widget()), panel_(panel), bar_(new QScrollBar(Qt::Vertical, panel.widget()->parentWidget()))
{
    bar_->setObjectName(QStringLiteral("SettingsScroll"));
    bar_->setSingleStep(20);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this] { movePanel(); });
    panel.widget()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && panel_.widget()->isAncestorOf(now))
            showControl(now);
    });
}

bool PanelScroll::place(double left, double top, double width, double roomHeight, double contentHeight)
{
    // The negated form sends NaN this way too, before the stored geometry or the bar changes.
    if (!(width >= 0 && roomHeight >= 0))
        return panel_.Move(left, top, width, roomHeight); // refused, with the forms layer's words
    left_ = left;
    top_ = top;
    width_ = width;
    room_ = roomHeight;
    content_ = contentHeight;
    const bool scrolls = Scrolls(roomHeight, contentHeight);
    const QSignalBlocker quiet(bar_); // the panel is placed once, below
    // setRange clamps the old value: with 900 pixels of content in a room of 600 the maximum is
    // 300, so a value of 400 becomes 300.
    bar_->setRange(0, scrolls ? std::max(0, Pixels(contentHeight) - Pixels(roomHeight)) : 0);
    bar_->setPageStep(std::max(1, Pixels(roomHeight)));
    bar_->setGeometry(Pixels(left + width), Pixels(top), Pixels(kBarTwips), Pixels(roomHeight));
    if (scrolls) // behind the bars above and below its room
        panel_.widget()->lower();
    showBar();
    return movePanel();
}

bool PanelScroll::movePanel()
{
    if (!Scrolls(room_, content_))
        return panel_.Move(left_, top_, width_, room_);
    return panel_.Move(left_, top_ - bar_->value() * forms::kTwipsPerPixel, width_, content_);
}

void PanelScroll::showControl(QWidget* control)
{
    if (bar_->maximum() == 0)
        return;
    // Panel coordinates do not shift as the panel slides, so they compare directly with the bar's
    // value.
    const int top = control->mapTo(panel_.widget(), QPoint()).y() - kFocusMargin;
    // Twice the margin, as top already lies one margin higher: a control at 700, 24 tall, spans
    // 694 to 730, and a page of 600 scrolls to 130.
    const int bottom = top + control->height() + 2 * kFocusMargin;
    if (top < bar_->value())
        bar_->setValue(top);
    else if (bottom > bar_->value() + bar_->pageStep())
        bar_->setValue(bottom - bar_->pageStep());
}

void PanelScroll::showBar()
{
    // isHidden() asks about the panel's own state, so the bar is set correctly even before the
    // window is shown.
    bar_->setVisible(Scrolls(room_, content_) && !panel_.widget()->isHidden());
    bar_->raise();
}

bool PanelScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_.widget()) {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            showBar();
        // What no control inside took turns the panel.
        if (event->type() == QEvent::Wheel && bar_->maximum() > 0) {
            QCoreApplication::sendEvent(bar_, event);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tess

#include "ui/forms/tab_strip.h"

#include "ui/forms/refusal.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace tess {

TabStripWidget::TabStripWidget(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this))
{
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    // A click on a tab takes the focus from a number field, as a click on a pane does.
    bar_->setFocusPolicy(Qt::StrongFocus);
}

QStringList TabStripWidget::tabs() const
{
    QStringList captions;
    for (int i = 0; i < bar_->count(); ++i)
        captions << bar_->tabText(i);
    return captions;
}

void TabStripWidget::setTabs(const QStringList& captions)
{
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (const QString& caption : captions)
        bar_->addTab(caption);
}

void TabStripWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(0, bar_->height() - 1, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = bar_->size();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

void TabStripWidget::resizeEvent(QResizeEvent*)
{
    bar_->setGeometry(2, 0, std::max(0, width() - 4), bar_->sizeHint().height());
}

namespace forms {

TabStrip::TabStrip(TabStripWidget* widget, Container& container) : Control(widget, container), strip_(widget) {}

int TabStrip::selectedIndex() const { return strip_->bar()->currentIndex(); }

bool TabStrip::select(int index)
{
    if (index < 0 || index >= TabCount())
        return Refuse("tab", QStringLiteral("%1 of %2").arg(index).arg(TabCount()));
    strip_->bar()->setCurrentIndex(index);
    return true;
}

int TabStrip::TabCount() const { return strip_->bar()->count(); }

void TabStrip::onClick(std::function<void()> handler)
{
    QObject::connect(strip_->bar(), &QTabBar::currentChanged, strip_, [handler](int) { handler(); });
}

} // namespace forms
} // namespace tess

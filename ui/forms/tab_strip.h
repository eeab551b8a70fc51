#pragma once
// TabStrip: a row of tabs over a framed panel. Tabs count from 0. Selecting a tab,
// by a click or in code, runs onClick once; selecting the tab already selected runs
// nothing. The panes that show under the tabs are separate controls laid over it.
#include "ui/forms/control.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QTabBar;

namespace tess {

class TabStripWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList tabs READ tabs WRITE setTabs)
public:
    explicit TabStripWidget(QWidget* parent = nullptr);

    QStringList tabs() const;
    void setTabs(const QStringList& captions);
    QTabBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* bar_;
};

namespace forms {

class TabStrip : public Control {
public:
    TabStrip(TabStripWidget* widget, Container& container);

    int selectedIndex() const;
    // Refused (false) for a tab that is not there.
    bool select(int index);
    int TabCount() const;
    void onClick(std::function<void()> handler);

private:
    TabStripWidget* strip_;
};

} // namespace forms
} // namespace tess

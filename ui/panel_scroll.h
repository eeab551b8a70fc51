#pragma once
// PanelScroll: a side panel that is taller than the room the window gives it scrolls
// (on a short screen, or at a large scale, the window is shorter than the panel's
// controls). The panel keeps the height its controls need and slides up and down
// behind the menu bar and the status bar; a scroll bar right of it, the wheel over it
// and the focus moving to a control outside the room move it. While the room holds the
// panel there is no bar and the panel stands as it would without one.
#include "ui/forms/picture_box.h"

#include <QObject>

class QScrollBar;

namespace tess {

class PanelScroll : public QObject {
public:
    static constexpr double kBarTwips = 250; // as thick as the panes' scroll bars

    explicit PanelScroll(forms::PictureBox& panel);

    // Whether a panel `contentHeight` tall needs the bar in a room `roomHeight` tall
    // (twips). The bar takes kBarTwips right of the panel then.
    static bool Scrolls(double roomHeight, double contentHeight) { return roomHeight < contentHeight; }
    // Places the panel at (left, top), `width` wide, in a room `roomHeight` tall, with
    // controls `contentHeight` tall (twips; 0: as tall as the room, never scrolled);
    // false, changing nothing, when its move is refused.
    bool place(double left, double top, double width, double roomHeight, double contentHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool movePanel();
    void showControl(QWidget* control);
    void showBar();

    forms::PictureBox& panel_;
    QScrollBar* bar_;
    double left_ = 0, top_ = 0, width_ = 0, room_ = 0, content_ = 0;
};

} // namespace tess

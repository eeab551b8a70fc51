#pragma once
// PaneView: one picture pane of the tab strip and how the user moves about it. It owns
// the pane's zoom and scrolling: the wheel scrolls the pane under the pointer
// (Shift+wheel sideways), Ctrl+wheel zooms about the pointer, the zoom commands step,
// fit or show 100 %, and a drag that leaves the visible part scrolls towards it. The
// scroll bars reach as far as the picture overhangs the part of the pane they leave
// free. A zoomed picture box still counts picture pixels, so selections and the texture
// are the same at any zoom; only the screen and the scroll ranges follow.
//
// The pane's pictures (the preview's two tilings share one view) and its bars are the
// window's controls; the view only moves and zooms them. Where the controls sit is the
// window's layout, not the view's.
#include "ui/forms/picture_box.h"
#include "ui/forms/scroll_bar.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <optional>
#include <vector>

namespace tess {

class PaneView : public QObject {
    Q_OBJECT
public:
    static constexpr double kScrollBarTwips = 250; // the thickness of each scroll bar

    PaneView(forms::PictureBox& pane, std::vector<forms::PictureBox*> pictures, forms::ScrollBar& vertical,
             forms::ScrollBar& horizontal, QObject* parent = nullptr);

    double zoom() const { return pictures_.front()->Zoom(); }
    void zoomIn();
    void zoomOut();
    void zoomToFit(); // and keeps the picture fitted until another zoom is chosen
    void zoomToActualSize();
    // The picture point under `anchor` (pane pixels; the middle of the visible part when
    // there is none) stays where it is.
    void zoomTo(double zoom, std::optional<QPointF> anchor = std::nullopt);
    // After the pane or its picture changed size.
    void updateScrollRange();
    // A drag with a button held that leaves the visible part scrolls the pane.
    void followDragsOn(forms::PictureBox& picture);

signals:
    void zoomChanged(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollPictures();
    QSizeF visibleSize() const;
    double fitZoom() const;
    double reachable(double zoom) const;
    void wheel(QWidget* target, const class QWheelEvent& event);
    void followDrag(QEvent* event);
    void scrollTowardsDrag();

    forms::PictureBox& pane_;
    std::vector<forms::PictureBox*> pictures_;
    forms::ScrollBar& vertical_;
    forms::ScrollBar& horizontal_;
    QWidget* dragged_ = nullptr;  // the picture whose drags scroll the pane
    QTimer dragScroll_;           // scrolls while a drag stays past the edge
    QPointF dragPointer_;         // where that drag's pointer is, on the screen
    Qt::MouseButtons dragButtons_;
    bool fitting_ = false; // Ctrl+0 was the last zoom chosen: the picture is kept fitted
};

} // namespace tess

#pragma once
// TiledView: the preview's endless tiling. It lays one picture edge to edge without end
// at 100 %, so a seam can be judged wherever it falls: a drag with any button, or the
// wheel (Shift+wheel sideways), pans across the tile boundaries as far as the user
// likes; the half offset shifts the tiling by half a tile each way, so the wrap edges
// land in the middle of each tile; thin lines may mark the tile boundaries.
//
// The screen pixel (x, y) shows the picture pixel ((x + panX) mod width, (y + panY) mod
// height), the pan taking half the picture's width and height more with the half
// offset (halves rounded down). Transparency shows over the grey checkerboard, which
// pans with the picture.
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace tess {

class TiledView : public QWidget {
    Q_OBJECT
public:
    explicit TiledView(QWidget* parent = nullptr);

    // The picture as the screen gets it (shown_picture.h), shared with the box that made
    // it, never copied.
    void setPicture(const QImage& shown);
    const QImage& picture() const { return shown_; }
    void setHalfOffset(bool on);
    void setBoundaryLines(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void panBy(QPoint screenPixels);
    QPoint origin() const; // the picture pixel shown at the view's top left

    QImage shown_;
    QPoint pan_;        // kept within one tile
    QPoint dragFrom_;
    bool halfOffset_ = false;
    bool boundaryLines_ = false;
};

} // namespace tess

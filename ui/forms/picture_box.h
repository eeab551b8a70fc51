#pragma once
// PictureBox: a box that holds a picture and a persistent drawing surface.
//
// Picture is the picture assigned to the box (a null QImage: none), kept in its held
// format (16 bits, alpha). The box shows the background colour with the Picture at the
// top left, transparency over a checkerboard, or laid `tiles` times across and
// down (SetTiles); it paints only the part that shows, so a tiled picture costs no
// memory beyond the picture itself. Refresh shows it at once. With AutoSize the box takes its Picture's size. A box is
// also a container whose children count in its scale unit (twips or pixels).
#include "ui/forms/control.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace tess {

// The widget behind a PictureBox; it keeps the box's pictures and paints them.
class PictureBoxWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backColor MEMBER backColor WRITE setBackColor)
    Q_PROPERTY(int borderPixels MEMBER borderPixels WRITE setBorderPixels)
public:
    explicit PictureBoxWidget(QWidget* parent = nullptr);

    void setBackColor(const QColor& colour);
    void setBorderPixels(int pixels);

    QImage picture;
    QImage shown; // the picture as the screen gets it (shown_picture.h)
    const QImage& drawn() const { return shown.isNull() ? picture : shown; }
    QColor backColor; // the button face unless the design says otherwise
    int borderPixels = 0;

    enum class MouseAction { Down, Move, Up };
    // Gets every press, move and release, with the position in pixels of the widget.
    // While a button is held the moves keep coming when the pointer leaves the box.
    std::function<void(MouseAction, Qt::MouseButton, Qt::KeyboardModifiers, QPointF)> mouseHandler;

    QSize innerSize() const;
    int tiles = 1;     // copies of the picture across and down
    double zoom = 1;   // screen pixels per picture pixel

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void deliver(MouseAction action, QMouseEvent* event);
};

namespace forms {

enum class ScaleMode { Twip, Pixel };
enum class BorderStyle { None, FixedSingle };

class PictureBox : public Control, public Container {
public:
    PictureBox(PictureBoxWidget* widget, Container& container);

    const QImage& Picture() const { return box_->picture; }
    void SetPicture(const QImage& picture);
    // The picture of `other`, and the screen's copy of it made there, without a second copy.
    void SetPictureOf(const PictureBox& other);
    // What the screen gets of the picture (shown_picture.h), for other views to share.
    const QImage& Shown() const { return box_->drawn(); }
    // The picture laid `tiles` x `tiles`; the box's size is its own (or AutoSize's).
    int Tiles() const { return box_->tiles; }
    void SetTiles(int tiles);
    // Screen pixels per picture pixel. In the pixel scale unit the box counts picture
    // pixels at any zoom: its scale size, the mouse positions it reports and the
    // places of its children stay the same, and only the screen follows.
    double Zoom() const { return box_->zoom; }
    void SetZoom(double zoom);
    void Refresh();

    ScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(ScaleMode mode);
    double ScaleWidth() const;
    double ScaleHeight() const;

    void SetBorderStyle(BorderStyle style);
    QColor BackColor() const { return box_->backColor; }
    void SetBackColor(const QColor& colour);
    void SetAutoSize(bool on);

    using MouseAction = PictureBoxWidget::MouseAction;
    // Mouse handlers get x and y as single-precision numbers in the box's scale unit,
    // measured from the top left of its inner area.
    using MouseHandler = std::function<void(MouseAction, Qt::MouseButton, Qt::KeyboardModifiers, float x, float y)>;
    void onMouse(MouseHandler handler);

    double unitsPerPixel() const override;
    QPoint innerOrigin() const override { return {box_->borderPixels, box_->borderPixels}; }

protected:
    void sizeChanged() override;

private:
    void fitPicture();
    void pictureChanged(); // its size, then the screen
    bool fitsZoomedPicture() const;

    PictureBoxWidget* box_;
    ScaleMode scaleMode_ = ScaleMode::Twip;
    bool autoSize_ = false;
};

} // namespace forms
} // namespace tess

#pragma once
// PictureBox: a box that holds a picture and a persistent drawing surface.
//
// Picture is the picture the box shows (a null QImage: none): a screen copy that the box
// shares with whoever holds the picture (shown_picture.h), never a picture of its own.
// The box shows the background colour with the Picture at the top left, transparency
// over a checkerboard, or laid `tiles` times across and down (SetTiles); it paints only
// the part that shows, so a tiled picture costs no memory beyond the copy it shares.
// Refresh shows it at once. With AutoSize the box takes its Picture's size. A box is
// also a container whose children count in its scale unit (twips or pixels).
#include "ui/forms/control.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace tess {

// The widget behind a PictureBox; it paints the picture it is given to show.
class PictureBoxWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backColor MEMBER backColor WRITE setBackColor)
    Q_PROPERTY(int borderPixels MEMBER borderPixels WRITE setBorderPixels)
public:
    explicit PictureBoxWidget(QWidget* parent = nullptr);

    void setBackColor(const QColor& colour);
    void setBorderPixels(int pixels);

    QImage shown; // shared with its holder, never copied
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

    const QImage& Picture() const { return box_->shown; }
    void SetPicture(const QImage& shown);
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
    bool fitsZoomedPicture() const;

    PictureBoxWidget* box_;
    ScaleMode scaleMode_ = ScaleMode::Twip;
    bool autoSize_ = false;
};

} // namespace forms
} // namespace tess

#pragma once
// SelectionTool: the rectangle over the input picture that says which region becomes
// the texture. In Select mode a drag with any button spans it from where the drag
// began to the pointer, kept on the picture; in Move mode a drag shifts it, each axis
// stopping where the rectangle would leave the picture. Positions are picture pixels,
// rounded half to even. Its outline flashes once a second while flashing is on.
//
// The selection is the document's: the tool owns only its drag state, sets the
// document's selection after every move of the pointer over the picture (the document
// says it changed), and moves the outline to wherever the document's selection is. It
// says message with the text for the status bar's message panel (empty on a press, a
// warning when a drag ends with a side of 6 pixels or less).
#include "engine/capture_selection.h"
#include "ui/document.h"
#include "ui/forms/picture_box.h"
#include "ui/forms/shape.h"

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace tess {

enum class SelectionMode { Select, Move };

class SelectionTool : public QObject {
    Q_OBJECT
public:
    SelectionTool(Document& document, forms::PictureBox& picture, forms::Shape& outline, QObject* parent);

    SelectionMode mode() const { return mode_; }
    void setMode(SelectionMode mode);
    void setFlashing(bool on);
    // The whole picture, as after "Select All" or a new input picture.
    void selectAll();
    // A rectangle the program chose ("Fit region to pattern"), in picture pixels.
    void setSelection(const SelectionRect& selection) { document_.setSelection(selection); }
    const SelectionRect& selection() const { return document_.selection(); }

    // "Size: W x H" with up to seven significant digits, as the status bar shows it.
    static QString sizeText(const SelectionRect& selection);

signals:
    void message(const QString& text);

private:
    void press(float x, float y);
    void move(float x, float y);
    void release();
    void flash();
    void showSelection(const SelectionRect& selection);

    Document& document_;
    forms::PictureBox& picture_;
    forms::Shape& outline_;
    QTimer flashTimer_;
    SelectionMode mode_ = SelectionMode::Select;
    bool dragging_ = false;
    std::int32_t anchorX_ = 0, anchorY_ = 0; // where the last Select drag began
    std::int32_t cornerX_ = 0, cornerY_ = 0; // its dragged corner, kept on the picture
    std::int32_t grabX_ = 0, grabY_ = 0;     // where the last Move drag began
    float grabLeft_ = 0, grabTop_ = 0;       // the rectangle's left and top then
};

} // namespace tess

#pragma once
// The controls of the main window, under their design names (arrays by index), each
// wrapping the widget the .ui design made. Containers come before what they hold.
#include "ui/forms/control.h"
#include "ui/forms/label.h"
#include "ui/forms/picture_box.h"
#include "ui/forms/scroll_bar.h"
#include "ui/forms/shape.h"
#include "ui/forms/status_bar.h"
#include "ui/forms/tab_strip.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <array>
#include <memory>

namespace Ui {
class FormMain;
}

namespace tess {

// A control whose behaviour is its Qt widget's own; the wrapper adds its place.
template <class W>
class Plain : public forms::Control {
public:
    Plain(W* widget, forms::Container& container) : Control(widget, container), widget_(widget) {}
    W* operator->() const { return widget_; }
    W* get() const { return widget_; }

private:
    W* widget_;
};

template <class C>
using ControlArray = std::vector<std::unique_ptr<C>>;

struct FormMainControls {
    FormMainControls(Ui::FormMain& ui, forms::Container& form);

    forms::TabStrip TabStrip1;
    forms::PictureBox PicTab1;
    forms::PictureBox PictureSrc;
    forms::Shape SelectSP;
    forms::PictureBox PicTab2;
    forms::PictureBox PictureDes;
    forms::PictureBox PicTab3;
    forms::PictureBox PicTile1;
    forms::PictureBox PicTile2;
    ControlArray<forms::ScrollBar> VScroll1; // index 0 to 2: input, output, preview pane
    ControlArray<forms::ScrollBar> HScroll1;

    forms::PictureBox PicFrame1;
    forms::Shape Shape1, Shape2, Shape4, Shape5;
    forms::Label Label1, Label2, Label5, Label6, Label7;
    ControlArray<Plain<QRadioButton>> OptionSelection;
    Plain<QCheckBox> CheckFlash;
    Plain<QPushButton> CmdSelectAll;
    ControlArray<forms::PictureBox> PictureO;
    ControlArray<Plain<QRadioButton>> OptionB; // 0 Top, 1 Bottom, 2 Right, 3 Left
    forms::Label Label3, Label4;
    ControlArray<Plain<QLineEdit>> TextStrength;
    ControlArray<Plain<QSlider>> SlideB;
    Plain<QCheckBox> CheckResize;
    Plain<QLineEdit> TextW;
    Plain<QLineEdit> TextH;
    Plain<QPushButton> CmdCreate;

    forms::PictureBox PicFrame2;
    forms::Shape Shape3;
    ControlArray<Plain<QRadioButton>> OptionPreview; // 0 Original, 1 Seamless

    forms::StatusBar StatusBar1;
    forms::PictureBox PictureTmp;
    forms::PictureBox PicBK;
};

} // namespace tess

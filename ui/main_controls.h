#pragma once
// The controls of the main window, each wrapping the widget the design file made and
// named for what it is (docs/control-names.md maps these names to the design's).
// Containers come before what they hold, since a control is placed in its container.
#include "ui/forms/control.h"
#include "ui/forms/label.h"
#include "ui/forms/picture_box.h"
#include "ui/forms/scroll_bar.h"
#include "ui/forms/shape.h"
#include "ui/forms/status_bar.h"
#include "ui/forms/tab_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <array>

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

// The three panes of the tab strip, in tab order.
enum class Pane { Input, Output, Preview };
constexpr std::array<Pane, 3> kPanes{Pane::Input, Pane::Output, Pane::Preview};

struct MainControls {
    MainControls(Ui::FormMain& ui, forms::Container& form);

    forms::TabStrip tabs;
    forms::PictureBox inputPane;
    forms::PictureBox inputPicture;
    forms::Shape selectionOutline;
    forms::PictureBox outputPane;
    forms::PictureBox texturePicture;
    forms::PictureBox previewPane;
    forms::PictureBox originalTiles;
    forms::PictureBox seamlessTiles;
    // One of each per pane, in the order of kPanes.
    std::array<forms::ScrollBar, 3> verticalScroll;
    std::array<forms::ScrollBar, 3> horizontalScroll;

    forms::PictureBox settingsPanel;
    forms::Shape selectionFrame, verticalFrame, horizontalFrame, methodFrame, outputSizeFrame;
    forms::Label selectionCaption, verticalCaption, horizontalCaption, outputSizeCaption, timesCaption;
    Plain<QRadioButton> selectMode;
    Plain<QRadioButton> moveMode;
    Plain<QCheckBox> flashSelection;
    Plain<QPushButton> selectAll;
    forms::PictureBox verticalGroup;
    forms::PictureBox horizontalGroup;
    Plain<QRadioButton> topEdge, bottomEdge, rightEdge, leftEdge;
    forms::Label verticalStrengthCaption, horizontalStrengthCaption;
    Plain<QLineEdit> verticalStrengthText, horizontalStrengthText;
    Plain<QSlider> verticalStrength, horizontalStrength;
    forms::Label methodCaption;
    Plain<QComboBox> method;
    Plain<QCheckBox> evenLight;
    Plain<QLineEdit> lightRadius; // percent of the tile's shorter side
    forms::Label lightRadiusCaption;
    Plain<QPushButton> fitToPattern;
    Plain<QLabel> period; // the pattern's period the last fit found
    Plain<QCheckBox> resize;
    Plain<QLineEdit> outputWidth;
    Plain<QLineEdit> outputHeight;
    Plain<QPushButton> createTexture;

    forms::PictureBox previewPanel;
    forms::Shape previewFrame;
    Plain<QRadioButton> showOriginal;
    Plain<QRadioButton> showSeamless;
    Plain<QLabel> seamReading; // the seam meter's numbers of the last texture
    Plain<QCheckBox> endlessTiling, halfOffset, tileLines;

    forms::StatusBar statusBar;
    forms::PictureBox workPicture;
    forms::PictureBox probe; // measures the area the bars leave free

    forms::PictureBox& pane(Pane pane);
    forms::ScrollBar& verticalScrollOf(Pane pane) { return verticalScroll[std::size_t(pane)]; }
    forms::ScrollBar& horizontalScrollOf(Pane pane) { return horizontalScroll[std::size_t(pane)]; }
};

} // namespace tess

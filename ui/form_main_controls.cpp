/*
 * Binds the widgets of the .ui design to the wrapper objects the window code works with. The
 * constructor does all the work in its initialiser list, passing each wrapper its widget and the
 * container it sits in, and the array helper does the same for controls reached by index. The
 * widget pointers are read from ui straight away, so setupUi must have run on it before.
 */
#include "ui/form_main_controls.h"

#include "ui_form_main.h"

namespace tess {
namespace {

// The order of the pairs sets the index: the second pair becomes element 1. The callers name W
// because it cannot be deduced from nested braces.
template <class C, class W>
ControlArray<C> array(std::initializer_list<std::pair<W*, forms::Container*>> members)
{
    // Filled by push_back because an initializer list would have to copy its elements, and a
    // unique_ptr cannot be copied.
    ControlArray<C> controls;
    // The container pointer is dereferenced unchecked, so it must not be null. Each wrapper has
    // its own heap allocation, so its address holds while the vector grows or moves; the PictureO
    // elements rely on this when passed on as containers.
    for (const auto& [widget, container] : members)
        controls.push_back(std::make_unique<C>(widget, *container));
    return controls;
}

} // namespace

// Pixels of the status bar's first panel, which shows the selection's size.
constexpr int kSizePanelPixels = 160;

// Members are initialised in the order the header declares them, whatever the order here. PictureO
// must therefore stay declared ahead of OptionB, Label3, Label4, TextStrength and SlideB, which
// index into it; OptionB 2 and 3, for example, go into PictureO[1].
FormMainControls::FormMainControls(Ui::FormMain& ui, forms::Container& form)
    : TabStrip1(ui.TabStrip1, form), PicTab1(ui.PicTab1, form), PictureSrc(ui.PictureSrc, PicTab1),
      SelectSP(ui.SelectSP, PictureSrc), PicTab2(ui.PicTab2, form), PictureDes(ui.PictureDes, PicTab2),
      PicTab3(ui.PicTab3, form), PicTile1(ui.PicTile1, PicTab3), PicTile2(ui.PicTile2, PicTab3),
      VScroll1(array<forms::ScrollBar, QScrollBar>(
          {{ui.VScroll1_0, &PicTab1}, {ui.VScroll1_1, &PicTab2}, {ui.VScroll1_2, &PicTab3}})),
      HScroll1(array<forms::ScrollBar, QScrollBar>(
          {{ui.HScroll1_0, &PicTab1}, {ui.HScroll1_1, &PicTab2}, {ui.HScroll1_2, &PicTab3}})),
      PicFrame1(ui.PicFrame1, form), Shape1(ui.Shape1, PicFrame1), Shape2(ui.Shape2, PicFrame1),
      Shape4(ui.Shape4, PicFrame1), Shape5(ui.Shape5, PicFrame1), Label1(ui.Label1, PicFrame1),
      Label2(ui.Label2, PicFrame1), Label5(ui.Label5, PicFrame1), Label6(ui.Label6, PicFrame1),
      Label7(ui.Label7, PicFrame1),
      OptionSelection(array<Plain<QRadioButton>, QRadioButton>(
          {{ui.OptionSelection_0, &PicFrame1}, {ui.OptionSelection_1, &PicFrame1}})),
      CheckFlash(ui.CheckFlash, PicFrame1), CmdSelectAll(ui.CmdSelectAll, PicFrame1),
      PictureO(array<forms::PictureBox, PictureBoxWidget>({{ui.PictureO_0, &PicFrame1}, {ui.PictureO_1, &PicFrame1}})),
      OptionB(array<Plain<QRadioButton>, QRadioButton>({{ui.OptionB_0, PictureO[0].get()},
                                                          {ui.OptionB_1, PictureO[0].get()},
                                                          {ui.OptionB_2, PictureO[1].get()},
                                                          {ui.OptionB_3, PictureO[1].get()}})),
      Label3(ui.Label3, *PictureO[0]), Label4(ui.Label4, *PictureO[1]),
      TextStrength(array<Plain<QLineEdit>, QLineEdit>(
          {{ui.TextStrength_0, PictureO[0].get()}, {ui.TextStrength_1, PictureO[1].get()}})),
      SlideB(array<Plain<QSlider>, QSlider>({{ui.SlideB_0, PictureO[0].get()}, {ui.SlideB_1, PictureO[1].get()}})),
      CheckResize(ui.CheckResize, PicFrame1), TextW(ui.TextW, PicFrame1), TextH(ui.TextH, PicFrame1),
      CmdCreate(ui.CmdCreate, PicFrame1), PicFrame2(ui.PicFrame2, form), Shape3(ui.Shape3, PicFrame2),
      OptionPreview(array<Plain<QRadioButton>, QRadioButton>(
          {{ui.OptionPreview_0, &PicFrame2}, {ui.OptionPreview_1, &PicFrame2}})),
      StatusBar1(ui.StatusBar1, form, {kSizePanelPixels, 0}), PictureTmp(ui.PictureTmp, form), PicBK(ui.PicBK, form)
{
}

} // namespace tess

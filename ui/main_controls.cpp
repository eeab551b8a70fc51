#include "ui/main_controls.h"

#include "ui_form_main.h"

namespace tess {

// Pixels of the status bar's first panel, which shows the selection's size and the
// picture's depth ("Size: 12345.67 x 12345.67, 16-bit, alpha"), and of its third, which
// shows the zoom of the pane in front.
constexpr int kSizePanelPixels = 250;
constexpr int kZoomPanelPixels = 60;

MainControls::MainControls(Ui::FormMain& ui, forms::Container& form)
    : tabs(ui.TabStrip1, form), inputPane(ui.PicTab1, form), inputPicture(ui.PictureSrc, inputPane),
      selectionOutline(ui.SelectSP, inputPicture), outputPane(ui.PicTab2, form),
      texturePicture(ui.PictureDes, outputPane), previewPane(ui.PicTab3, form), originalTiles(ui.PicTile1, previewPane),
      seamlessTiles(ui.PicTile2, previewPane),
      verticalScroll{{forms::ScrollBar(ui.VScroll1_0, inputPane), forms::ScrollBar(ui.VScroll1_1, outputPane),
                      forms::ScrollBar(ui.VScroll1_2, previewPane)}},
      horizontalScroll{{forms::ScrollBar(ui.HScroll1_0, inputPane), forms::ScrollBar(ui.HScroll1_1, outputPane),
                        forms::ScrollBar(ui.HScroll1_2, previewPane)}},
      settingsPanel(ui.PicFrame1, form), selectionFrame(ui.Shape1, settingsPanel),
      verticalFrame(ui.Shape2, settingsPanel), horizontalFrame(ui.Shape4, settingsPanel),
      methodFrame(ui.ShapeMethod, settingsPanel), outputSizeFrame(ui.Shape5, settingsPanel), selectionCaption(ui.Label1, settingsPanel),
      verticalCaption(ui.Label2, settingsPanel), horizontalCaption(ui.Label5, settingsPanel),
      outputSizeCaption(ui.Label6, settingsPanel), timesCaption(ui.Label7, settingsPanel),
      selectMode(ui.OptionSelection_0, settingsPanel), moveMode(ui.OptionSelection_1, settingsPanel),
      flashSelection(ui.CheckFlash, settingsPanel), selectAll(ui.CmdSelectAll, settingsPanel),
      verticalGroup(ui.PictureO_0, settingsPanel), horizontalGroup(ui.PictureO_1, settingsPanel),
      topEdge(ui.OptionB_0, verticalGroup), bottomEdge(ui.OptionB_1, verticalGroup),
      rightEdge(ui.OptionB_2, horizontalGroup), leftEdge(ui.OptionB_3, horizontalGroup),
      verticalStrengthCaption(ui.Label3, verticalGroup), horizontalStrengthCaption(ui.Label4, horizontalGroup),
      verticalStrengthText(ui.TextStrength_0, verticalGroup), horizontalStrengthText(ui.TextStrength_1, horizontalGroup),
      verticalStrength(ui.SlideB_0, verticalGroup), horizontalStrength(ui.SlideB_1, horizontalGroup),
      methodCaption(ui.LabelMethod, settingsPanel), method(ui.ComboMethod, settingsPanel),
      evenLight(ui.CheckEvenLight, settingsPanel), lightRadius(ui.TextLightRadius, settingsPanel),
      lightRadiusCaption(ui.LabelLightRadius, settingsPanel), fitToPattern(ui.CmdFitPeriod, settingsPanel),
      period(ui.LabelPeriod, settingsPanel),
      resize(ui.CheckResize, settingsPanel), outputWidth(ui.TextW, settingsPanel), outputHeight(ui.TextH, settingsPanel),
      createTexture(ui.CmdCreate, settingsPanel), previewPanel(ui.PicFrame2, form),
      previewFrame(ui.Shape3, previewPanel), showOriginal(ui.OptionPreview_0, previewPanel),
      showSeamless(ui.OptionPreview_1, previewPanel), seamReading(ui.LabelSeams, previewPanel),
      endlessTiling(ui.CheckEndless, previewPanel), halfOffset(ui.CheckHalfOffset, previewPanel),
      tileLines(ui.CheckTileLines, previewPanel), statusBar(ui.StatusBar1, form, {kSizePanelPixels, 0, kZoomPanelPixels}),
      workPicture(ui.PictureTmp, form), probe(ui.PicBK, form)
{
}

forms::PictureBox& MainControls::pane(Pane pane)
{
    switch (pane) {
    case Pane::Input: return inputPane;
    case Pane::Output: return outputPane;
    case Pane::Preview: break;
    }
    return previewPane;
}

} // namespace tess

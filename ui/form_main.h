#pragma once
// FormMain: the program's working window. Its design (every control, its place and
// start value) is form_main.ui; this class is the window's behaviour: the load
// sequence, the command dispatch, the layout of the work area when the window or its
// menu bar changes size, the tabs, the scroll bars and the Help commands. Each handler
// runs its steps with errors trapped, so a failing step never reaches the event loop.
#include "common/public_dim.h"
#include "engine/capture_selection.h"
#include "engine/mod_bitmap.h"
#include "imageio/file_dialog.h"
#include "imageio/web_pic.h"
#include "ui/command_bars.h"
#include "ui/form_main_controls.h"
#include "ui/skin_framework.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class FormMain;
}

namespace tess {

class FormMain : public QWidget, public forms::Container {
    Q_OBJECT
public:
    enum class MessageIcon { None, Information, Critical };

    // What the window asks of the desktop; tests supply their own.
    struct Services {
        QString programFolder;                             // the folder of the executable
        std::function<void(const QString& path)> openHelp; // shows a help file, if it exists
        std::function<void()> endProgram;                  // ends the program at once
        FileDialogAnswer fileDialog;                       // shows the open or save dialog
        // Shows a message box with an OK button, until the user closes it.
        std::function<void(MessageIcon, const QString& title, const QString& text)> message;
        std::function<std::uint64_t()> availableMemory; // bytes the program may still use
    };
    static Services desktopServices();

    FormMain(PublicDim& shared, Services services, QWidget* parent = nullptr);
    ~FormMain() override;

    FormMainControls& controls() { return *controls_; }
    CommandBars& CommandBars1() { return *commandBars_; }
    SkinFramework SkinFramework1;
    CommonDialog CommonDialog1;
    WebPic WPic;
    bool FirstDialogDone = false; // a file dialog, open or save, has been prepared
    ModBitmap Bitmap;             // the texture run's pixels: PixelBuffer, BufMaxX, BufMaxY

    // Selection tool state.
    int SelectionMode = 0; // 0 Select, 1 Move selection
    bool Dragging = false;
    std::int32_t AnchorX = 0, AnchorY = 0; // where the last Select drag began
    std::int32_t CornerX = 0, CornerY = 0; // its dragged corner, kept on the picture
    std::int32_t GrabX = 0, GrabY = 0;     // where the last Move drag began
    float GrabLeft = 0, GrabTop = 0;       // the selection's left and top then
    QTimer Timer1;                         // flashes the selection's outline

    // The window's size in twips.
    double Width() const { return width() * forms::kTwipsPerPixel; }
    double Height() const { return height() * forms::kTwipsPerPixel; }

    void CommandBars1_Execute(int id);
    void CommandBars1_ResizeClient();
    void Form_Resize();
    void LayoutWorkspace(double left, double top, double width, double height, bool placeSidePanels);
    void UpdateScrollRanges();
    void HideAllPanes();
    void TabStrip1_Click();
    void OptionPreview_Click(int index);
    void OptionSelection_Click(int index);
    void VScroll1_Change(int index);
    void HScroll1_Change(int index);

    // The selection tool.
    void PictureSrc_MouseDown(float x, float y);
    void PictureSrc_MouseMove(float x, float y);
    void PictureSrc_MouseUp();
    void ShowSelectionSize();
    void CmdSelectAll_Click();
    void CheckFlash_Click();
    void Timer1_Timer();

    // The settings fields.
    void TextStrength_Change(int index);
    void TextStrength_LostFocus(int index);
    void SlideB_Change(int index);
    void TextW_Change();
    void TextH_Change();
    void TextW_LostFocus();
    void TextH_LostFocus();

    // The texture run.
    void CmdCreate_Click();
    bool CreateTexture();
    void CaptureSelection(const CapturePlan& plan);
    void BuildTilePreview();

    // The actions of the commands.
    void M_Open_Click();
    // Opens a file as Open does once its dialog has given the name: from a drop or
    // from the command line.
    void OpenFile(const QString& name);
    void M_Paste_Click();
    void M_Copyto_Click();
    void M_SaveJPG_Click() { SaveTexture(QStringLiteral("JPG")); }
    void M_SaveBMP_Click() { SaveTexture(QStringLiteral("BMP")); }
    void M_SavePNG_Click() { SaveTexture(QStringLiteral("PNG")); }
    void M_SaveTGA_Click() { SaveTexture(QStringLiteral("TGA")); }
    void M_SaveTIF_Click() { SaveTexture(QStringLiteral("TIF")); }
    void M_SaveGIF_Click() { SaveTexture(QStringLiteral("GIF")); }
    void M_SaveEMF_Click() { SaveTexture(QStringLiteral("EMF")); }
    void SaveTexture(const QString& code);
    void M_Quit_Click();
    void M_Contents_Click();
    void M_About_Click();

    double unitsPerPixel() const override { return forms::kTwipsPerPixel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void connectHandlers();
    void connectSelectionTool();
    void connectSettingsFields();
    void pressDefaultButton();
    void ShowNewInput();
    std::optional<CapturePlan> planRun();
    void showMessage(MessageIcon icon, const QString& text);
    void dockStatusBar();
    // The pictures that the scroll bars of pane `index` move.
    std::vector<forms::PictureBox*> scrolledPictures(int index);

    PublicDim& shared_;
    Services services_;
    std::unique_ptr<Ui::FormMain> ui_;
    std::unique_ptr<FormMainControls> controls_;
    CommandBars* commandBars_;
    int transferFailures_ = 0; // failures the pixel transfers reported
    bool centred_ = false;
};

} // namespace tess

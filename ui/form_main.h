#pragma once
// FormMain: the program's working window. Its design (every control, its place and
// start value) is form_main.ui; this class is the window's behaviour: the load
// sequence, the command dispatch, the layout of the work area when the window or its
// menu bar changes size, the tabs, the scroll bars, the texture run and the Help
// commands. The selection tool, the settings panel and the file commands are parts
// with state of their own; the window wires them together. Each handler runs its
// steps with errors trapped, so a failing step never reaches the event loop.
#include "common/public_dim.h"
#include "ui/file_dialog.h"
#include "imageio/run/texture_pictures.h"
#include "ui/command_bars.h"
#include "ui/main_controls.h"
#include "ui/messages.h"
#include "ui/picture_files.h"
#include "ui/skin_framework.h"

#include <QFutureWatcher>
#include <QPointer>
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

class HelpWindow;
class SelectionTool;
class SettingsPanel;

class FormMain : public QWidget, public forms::Container {
    Q_OBJECT
public:
    // What the window asks of the desktop; tests supply their own.
    struct Services {
        QString programFolder;                             // the folder of the executable
        QString helpFolder;                                // the help pages and their contents, ending in "/"
        std::function<void()> endProgram;                  // ends the program at once
        FileDialogAnswer fileDialog;                       // shows the open or save dialog
        ShowMessage message;                               // a message box, until the user closes it
        std::function<std::uint64_t()> availableMemory;    // bytes the program may still use
    };
    static Services desktopServices();

    FormMain(PublicDim& shared, Services services, QWidget* parent = nullptr);
    ~FormMain() override;

    // The controls, for the window tests to reach them as a user would.
    MainControls& controls() { return *controls_; }
    CommandBars& commandBars() { return *commandBars_; }
    HelpWindow* helpWindow() const; // the help window once opened

    // Opens a file as Open does once its dialog has given the name: from a drop or
    // from the command line.
    void openFile(const QString& name);

    // The work area's layout in twips; the menu bar's pass also places the side panels.
    void layoutWorkspace(double left, double top, double width, double height, bool placeSidePanels);
    // Each pane's scroll bars reach as far as its picture overhangs the pane.
    void updateScrollRanges();

    double unitsPerPixel() const override { return forms::kTwipsPerPixel; }

    // A texture run or a save is under way on a worker.
    bool busy() const { return runActive_ || saving_.has_value(); }

signals:
    // A texture run ended (made, failed or stopped), and its result was taken.
    void runFinished();
    // A save ended, and a failure was told.
    void saveFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr double kScrollBarTwips = 250; // the thickness of each pane's scroll bars

    // The window's size in twips.
    double widthInTwips() const { return width() * forms::kTwipsPerPixel; }
    double heightInTwips() const { return height() * forms::kTwipsPerPixel; }

    void load();
    void setMinimumWindowSize();
    void connectParts();
    void execute(int id);
    void layOutClientArea();
    void layOutFromProbe();
    void dockStatusBar();
    void hideAllPanes();
    void showTab();
    void showPreview(bool seamless);
    void scrollPane(Pane pane);
    std::vector<forms::PictureBox*> picturesOf(Pane pane);
    Pane currentPane() const;
    void connectNavigation();
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void zoomToActualSize();
    void zoomPane(Pane pane, double zoom, std::optional<QPointF> anchor);
    QSizeF visibleSize(Pane pane);
    static QSizeF shownPictureSize(const forms::PictureBox& box);
    void showZoom();
    void showBands();
    void followDrag(QEvent* event);
    void scrollTowardsDrag();

    void open();
    void paste();
    void showNewInput(NewInput input);
    void showSelectionSize();
    void createClicked();
    void startRun();
    void cancelRun();
    void finishRun();
    void save(QStringView code);
    void finishSave();
    void waitUntilIdle();
    void copy();
    void quit();
    void showHelp();
    void showAbout();

    PublicDim& shared_;
    Services services_;
    std::unique_ptr<Ui::FormMain> ui_;
    std::unique_ptr<MainControls> controls_;
    CommandBars* commandBars_;
    SkinFramework skin_;
    PictureFiles files_;
    SelectionTool* selection_;
    SettingsPanel* settings_;
    QPointer<HelpWindow> help_;
    bool centred_ = false;
    QFutureWatcher<TexturePictures> runWatcher_;
    QFutureWatcher<QString> saveWatcher_;
    bool runActive_ = false;
    QTimer dragScroll_;     // scrolls the input pane while a drag is past its edge
    QPointF dragPointer_;   // where that drag's pointer is, on the screen
    Qt::MouseButtons dragButtons_;
    std::optional<SaveTarget> saving_;
};

} // namespace tess

#pragma once
// FormMain: the program's working window. Its design (every control, its place and
// start value) is form_main.ui, but for the settings' ranges and start values, which the
// settings panel takes from engine/texture_rules.h; this class wires the window's parts together and keeps
// what belongs to the window as a whole: the load sequence, the command dispatch, the
// layout of the work area when the window or its menu bar changes size, the tabs, the
// bands shaded over the selection, drops, and the Help commands. What the window works
// on is its document (document.h): the input, the selection, the settings and the
// textures with their readings; the parts are views of it. Each part owns its own
// state: a pane view per pane (zoom, scrolling), the selection tool (its drag), the
// settings panel, the texture runner (the run's worker) and the file commands (Open,
// Paste, Save with its worker, Copy). A command given while a run or a save is under way waits
// for it, so it works on the result; the window never blocks meanwhile. A picture is
// opened on a worker too, and Esc leaves it as it stops a run.
#include "common/program_state.h"
#include "imageio/run/texture_pictures.h"
#include "ui/command_bars.h"
#include "ui/file_commands.h"
#include "ui/file_dialog.h"
#include "ui/main_controls.h"
#include "ui/messages.h"
#include "ui/skin_framework.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace Ui {
class FormMain;
}

namespace tess {

class Document;
class HelpWindow;
class MapList;
class PaneView;
class PanelScroll;
class SelectionTool;
class SettingsPanel;
class TextureRunner;
class TiledView;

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

    FormMain(ProgramState& shared, Services services, QWidget* parent = nullptr);
    ~FormMain() override;

    // The controls, for the window tests to reach them as a user would.
    MainControls& controls() { return *controls_; }
    const Document& document() const { return *document_; }
    CommandBars& commandBars() { return *commandBars_; }
    HelpWindow* helpWindow() const; // the help window once opened
    TiledView& tiledView() { return *tiled_; }

    // Opens a file as Open does once its dialog has given the name: from a drop or
    // from the command line.
    void openFile(const QString& name);
    // What an open is for: a new input (a picture, or a material's maps), one map more, or
    // a map decoded again because its role now asks for other colours.
    struct OpenFor {
        enum class Kind { Input, Map, Again } kind = Kind::Input;
        int index = 0; // the map decoded again
    };
    void openInputs(const QStringList& names, OpenFor purpose);
    void decodeAgain(int index, MapRole was);
    // The pictures named on the command line: the window holds one, so the first opens
    // and the status bar names the others, which are left unopened.
    void openFiles(const QStringList& names);

    // The work area's layout in twips; the menu bar's pass also places the side panels.
    void layoutWorkspace(double left, double top, double width, double height, bool placeSidePanels);
    // Each pane's scroll bars reach as far as its picture overhangs the pane.
    void updateScrollRanges();

    double unitsPerPixel() const override { return forms::kTwipsPerPixel; }

    // A texture run, a save or an open is under way on a worker.
    bool busy() const;

signals:
    // A texture run ended (made, failed or stopped), and its result was taken.
    void runFinished();
    // The seam reading of the texture shown is shown.
    void seamsShown();
    // Nothing is under way any more and no command waits: every result is shown.
    void idle();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The window's size in twips.
    double widthInTwips() const { return width() * forms::kTwipsPerPixel; }
    double heightInTwips() const { return height() * forms::kTwipsPerPixel; }

    void load();
    void setMinimumWindowSize();
    double settingsPanelHeight() const;
    void connectParts();
    void execute(Command command, const SaveFormat* format);
    void layOutClientArea();
    void layOutFromProbe();
    void dockStatusBar();
    void hideAllPanes();
    void showTab();
    void showPreview(bool seamless);
    Pane shownPane() const;
    PaneView& currentView() const;
    void connectNavigation();
    void showZoom();
    void showBands();

    void open();
    void addMap();
    void finishOpen();
    void stopWork();
    void paste();
    void showNewInputs(std::vector<NewInput> inputs, OpenFor purpose);
    void showInput();
    void showShownMap();
    void showMaps();
    void showSelectionSize();
    void createClicked();
    void fitRegionToPattern();
    void showRunStarted();
    void showTextures();
    void showSeams();
    void showRunResult(bool made);
    void save(const SaveFormat& format);
    void afterWork();
    void copy();
    void quit();
    void showHelp();
    void showAbout();

    ProgramState& shared_;
    Services services_;
    std::unique_ptr<Ui::FormMain> ui_;
    std::unique_ptr<MainControls> controls_;
    Document* document_;
    CommandBars* commandBars_;
    SkinFramework skin_;
    FileCommands* files_;
    SelectionTool* selection_;
    SettingsPanel* settings_;
    TextureRunner* runner_;
    std::array<PaneView*, 3> views_; // in the order of kPanes
    PanelScroll* settingsScroll_;     // the settings panel's, on a window shorter than it
    bool panelScrolls_ = false;       // the screen is shorter than the window's controls
    TiledView* tiled_;                // the preview's endless tiling, over its pane
    MapList* mapList_;                // beside the panes, while the input is a material
    std::unique_ptr<forms::Control> mapListPlace_;
    OpenFor opening_;                 // what the open under way is for
    QPointer<HelpWindow> help_;
    bool centred_ = false;
    std::deque<std::function<void()>> waiting_; // commands given while busy, in order
};

} // namespace tess

#include "ui/form_main.h"

#include "engine/engine_error.h"
#include "engine/pattern_period.h"
#include "imageio/picture_codec.h"
#include "imageio/available_memory.h"
#include "imageio/file_names.h"
#include "imageio/material_names.h"
#include "imageio/picture_formats.h"
#include "imageio/run/picture_views.h"
#include "ui/data_files.h"
#include "ui/document.h"
#include "ui/form_flash.h"
#include "ui/help_window.h"
#include "ui/map_list.h"
#include "ui/pane_view.h"
#include "ui/panel_scroll.h"
#include "ui/seam_reading.h"
#include "ui/selection_tool.h"
#include "ui/settings_panel.h"
#include "ui/texture_runner.h"
#include "ui/tiled_view.h"
#include "ui_form_main.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QShortcut>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <cmath>
#include <vector>

// The resources live in a static library, so the program registers them itself.
static void initResources()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(help);
}

namespace tess {
namespace {

constexpr double kStatusBarHeight = 375;
constexpr double kSidePanelWidth = 2950;
constexpr double kBesideTabStrip = 3000; // what the layout leaves right of the tab strip
constexpr double kPanelGap = 20;         // between the tab strip and the side panel
constexpr double kFrameLeft = 10;        // the group frames' left edge in their panel
constexpr double kMapListWidth = 2400;   // the material's maps, left of the tab strip
const QString kStopping = QStringLiteral("Stopping, please wait...");
const QString kNotOpened = QStringLiteral("Picture not opened");
constexpr double kPeriodHeight = 330; // the pattern period's line beside "Fit region to pattern"

// The commands and what they run; a Save is given the format its menu entry stands
// for. The menus' own ids, or any other, do nothing.
struct CommandRoute {
    Command command;
    void (*run)(FormMain& window, const SaveFormat* format);
};

void desktopMessage(const Message& message)
{
    const QMessageBox::Icon icon = message.icon == MessageIcon::Critical      ? QMessageBox::Critical
                                   : message.icon == MessageIcon::Information ? QMessageBox::Information
                                                                              : QMessageBox::NoIcon;
    QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, QApplication::activeWindow());
    if (!message.detail.isEmpty())
        box.setDetailedText(message.detail);
    box.exec();
}

QIcon programIcon()
{
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(QStringLiteral(":/icon/tessellary-%1.png").arg(QLatin1String(size)));
    return icon;
}

// One local file dropped on the window opens as if chosen in the open dialog; a drop
// of anything else is not taken.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return FileNameFromUrl(data->urls().front());
}

} // namespace

FormMain::Services FormMain::desktopServices()
{
    return {
        // The program's real folder: Qt asks the system for the running file, links resolved,
        // so a link to an installed program still finds its data folder.
        QCoreApplication::applicationDirPath(),
        QStringLiteral(":/help/"),
        [] { QCoreApplication::exit(0); },
        DesktopFileDialog(),
        desktopMessage,
        AvailableMemoryBytes,
    };
}

FormMain::FormMain(ProgramState& shared, Services services, QWidget* parent)
    : QWidget(parent), shared_(shared), services_(std::move(services)), ui_(std::make_unique<Ui::FormMain>())
{
    initResources();
    ui_->setupUi(this);
    // Menus, dialogs and message boxes are windows of their own; they take the window's
    // typeface too.
    QApplication::setFont(font());
    // The program's, and every window's it opens: message boxes, dialogs and the help
    // take the application's icon, not the window's.
    QApplication::setWindowIcon(programIcon());
    setAcceptDrops(true);
    controls_ = std::make_unique<MainControls>(*ui_, *this);
    document_ = new Document(this);
    settingsScroll_ = new PanelScroll(controls_->settingsPanel);
    commandBars_ = new CommandBars(this);
    files_ = new FileCommands(shared_, services_.fileDialog, services_.message, this);
    selection_ = new SelectionTool(*document_, controls_->inputPicture, controls_->selectionOutline, this);
    settings_ = new SettingsPanel(*controls_, this);
    runner_ = new TextureRunner(*document_, services_.message, services_.availableMemory, this);
    MainControls& c = *controls_;
    for (const Pane pane : kPanes) {
        // Both previews share one offset and zoom.
        std::vector<forms::PictureBox*> pictures{&c.inputPicture};
        if (pane == Pane::Output)
            pictures = {&c.texturePicture};
        if (pane == Pane::Preview)
            pictures = {&c.originalTiles, &c.seamlessTiles};
        views_[std::size_t(pane)] =
            new PaneView(c.pane(pane), pictures, c.verticalScrollOf(pane), c.horizontalScrollOf(pane), this);
    }
    views_[std::size_t(Pane::Input)]->followDragsOn(c.inputPicture);
    tiled_ = new TiledView(c.previewPane.widget());
    tiled_->hide();
    mapList_ = new MapList(*document_, this);
    mapListPlace_ = std::make_unique<Plain<MapList>>(mapList_, *this);
    connectParts();
    connectNavigation();
    dockStatusBar();
    load();
    setMinimumWindowSize();
}

// The height the settings panel's controls take, "Create Texture" the last of them.
double FormMain::settingsPanelHeight() const
{
    constexpr double kBelowCreate = 30;
    const forms::Control& create = controls_->createTexture;
    return create.Top() + create.Height() + kBelowCreate;
}

// Never so small that "Create Texture" is cut off at the bottom of the settings panel,
// nor so narrow that the tab strip has no room beside the side panel. On a screen too
// short for that (a small one, or a large scale) the window may be as short as the
// screen leaves room for beside a window manager's frame, and the panel scrolls.
void FormMain::setMinimumWindowSize()
{
    constexpr double kNarrowestTabStrip = 3000;
    constexpr int kFrameAllowance = 40; // pixels: a title bar and the frame's lower edge
    const int menuHeight = commandBars_->menuBar() ? commandBars_->menuBar()->sizeHint().height() : 0;
    int height = menuHeight + int(std::ceil((settingsPanelHeight() + kStatusBarHeight) / forms::kTwipsPerPixel));
    const QScreen* screen = QGuiApplication::primaryScreen();
    panelScrolls_ = screen && screen->availableGeometry().height() - kFrameAllowance < height;
    if (panelScrolls_)
        height = screen->availableGeometry().height() - kFrameAllowance;
    setMinimumSize(int(std::ceil((kNarrowestTabStrip + kBesideTabStrip) / forms::kTwipsPerPixel)), height);
}

FormMain::~FormMain() = default;

void FormMain::connectParts()
{
    MainControls& c = *controls_;
    connect(commandBars_, &CommandBars::Execute, this, &FormMain::execute);
    connect(commandBars_, &CommandBars::ResizeClient, this, &FormMain::layOutClientArea);
    c.tabs.onClick([this] { showTab(); });
    connect(c.showOriginal.get(), &QRadioButton::clicked, this, [this] { showPreview(false); });
    connect(c.showSeamless.get(), &QRadioButton::clicked, this, [this] { showPreview(true); });
    connect(c.endlessTiling.get(), &QCheckBox::toggled, this,
            [this] { showPreview(controls_->showSeamless->isChecked()); });
    connect(c.halfOffset.get(), &QCheckBox::toggled, tiled_, &TiledView::setHalfOffset);
    connect(c.tileLines.get(), &QCheckBox::toggled, tiled_, &TiledView::setBoundaryLines);
    // Ctrl+E, Ctrl+H and Ctrl+L tick and untick the tiling's switches, as a click does,
    // on the "Preview" tab where they show; a switch that is grey stays as it is.
    for (const auto& shortcut : {std::pair{Qt::Key_E, c.endlessTiling.get()}, std::pair{Qt::Key_H, c.halfOffset.get()},
                                 std::pair{Qt::Key_L, c.tileLines.get()}}) {
        QCheckBox* box = shortcut.second;
        connect(new QShortcut(QKeySequence(Qt::CTRL | shortcut.first), this), &QShortcut::activated, box, [this, box] {
            if (shownPane() == Pane::Preview)
                box->click();
        });
    }

    // Qt seeks the ticked one of a set of radio buttons among every radio button inside
    // the panel, the edge buttons of the groups below too, finds one of those and lets a
    // click untick the chosen mode; a group of the two keeps exactly one ticked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(c.selectMode.get());
    modes->addButton(c.moveMode.get());
    connect(c.selectMode.get(), &QRadioButton::clicked, this, [this] { selection_->setMode(SelectionMode::Select); });
    connect(c.moveMode.get(), &QRadioButton::clicked, this, [this] { selection_->setMode(SelectionMode::Move); });
    connect(c.flashSelection.get(), &QCheckBox::toggled, selection_, &SelectionTool::setFlashing);
    connect(c.selectAll.get(), &QPushButton::clicked, selection_, &SelectionTool::selectAll);
    connect(settings_, &SettingsPanel::changed, document_, [this] { document_->setSettings(settings_->settings()); });
    document_->setSettings(settings_->settings());
    connect(document_, &Document::inputChanged, this, &FormMain::showInput);
    connect(document_, &Document::selectionChanged, this, &FormMain::showSelectionSize);
    connect(document_, &Document::selectionChanged, this, &FormMain::showBands);
    connect(document_, &Document::settingsChanged, this, &FormMain::showBands);
    connect(document_, &Document::texturesChanged, this, &FormMain::showTextures);
    connect(document_, &Document::mapsChanged, this, &FormMain::showMaps);
    connect(document_, &Document::roleChanged, this, &FormMain::decodeAgain);
    connect(document_, &Document::shownMapChanged, this, &FormMain::showShownMap);
    connect(document_, &Document::seamsChanged, this, &FormMain::showSeams);
    connect(selection_, &SelectionTool::message, this,
            [this](const QString& text) { controls_->statusBar.SetPanelText(2, text); });
    connect(c.createTexture.get(), &QPushButton::clicked, this, &FormMain::createClicked);
    connect(c.fitToPattern.get(), &QPushButton::clicked, this, &FormMain::fitRegionToPattern);
    c.fitToPattern->setToolTip(QStringLiteral("Snaps the selection's width and height to whole periods of the pattern "
                                              "under it (bricks, tiles, fabric), so courses and grid lines go on across "
                                              "the seam; its left and top stay"));

    connect(runner_, &TextureRunner::started, this, &FormMain::showRunStarted);
    connect(runner_, &TextureRunner::progress, this, [this](int percent) { controls_->statusBar.ShowProgress(percent); });
    connect(runner_, &TextureRunner::status, this,
            [this](const QString& text) { controls_->statusBar.SetPanelText(2, text); });
    connect(runner_, &TextureRunner::finished, this, &FormMain::showRunResult);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &FormMain::stopWork);
    connect(files_, &FileCommands::openFinished, this, &FormMain::finishOpen);
    // Said once the decode Esc left has given its memory back, unless something else
    // has been said since.
    connect(files_, &FileCommands::leftOpenEnded, this, [this] {
        if (!busy() && controls_->statusBar.PanelText(2) == kStopping)
            controls_->statusBar.SetPanelText(2, kNotOpened);
    });
    connect(files_, &FileCommands::saveFinished, this, [this] {
        forms::SetMousePointer(this, forms::MousePointer::Default);
        controls_->statusBar.HideProgress();
        controls_->statusBar.SetPanelText(2, {});
        afterWork();
    });
}

void FormMain::load()
{
    // A step that is refused (a missing skin, say) leaves its part as it was and the
    // window goes on with the next one.
    MainControls& c = *controls_;
    shared_.appFolder = FolderWithSeparator(services_.programFolder.toStdString());
    c.selectionOutline.SetVisible(false);
    for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.workPicture})
        box->SetBorderStyle(forms::BorderStyle::None);
    for (forms::PictureBox* box :
         {&c.inputPicture, &c.texturePicture, &c.workPicture, &c.originalTiles, &c.seamlessTiles})
        box->SetScaleMode(forms::ScaleMode::Pixel);
    for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.originalTiles, &c.seamlessTiles})
        box->SetBackColor(Qt::black);
    document_->setSelection({0, 0, c.inputPicture.ScaleWidth(), c.inputPicture.ScaleHeight()});
    // The previews lay their picture 3 x 3 and take the size that needs.
    for (forms::PictureBox* tiles : {&c.originalTiles, &c.seamlessTiles}) {
        tiles->Move(0, 0, 10, 10);
        tiles->SetTiles(3);
        tiles->SetAutoSize(true);
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (forms::PictureBox* panel : {&c.settingsPanel, &c.previewPanel}) {
        panel->SetBackColor(buttonFace);
        panel->SetBorderStyle(forms::BorderStyle::None);
        panel->SetWidth(kSidePanelWidth);
    }
    c.verticalGroup.SetBorderStyle(forms::BorderStyle::None);
    c.horizontalGroup.SetBorderStyle(forms::BorderStyle::None);
    hideAllPanes();
    showTab();
    selection_->setMode(SelectionMode::Select);
    commandBars_->loadLayout();
    skin_.AttachToWindow(this);
    skin_.LoadSkin(DataFilePath(QString::fromStdString(shared_.appFolder), QStringLiteral("skin.cjstyles")), {});
}

void FormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool FormMain::busy() const { return runner_->running() || files_->saving() || files_->opening(); }

// A command given while a run or a save is under way waits for it, so it works on the
// result: the texture being made is the one saved or copied.
void FormMain::execute(Command command, const SaveFormat* format)
{
    if (busy()) {
        waiting_.push_back([this, command, format] { execute(command, format); });
        // A save waits for the texture being made: said, so that it does not seem lost.
        if (command == Command::SaveTexture && runner_->running())
            controls_->statusBar.SetPanelText(2, QStringLiteral("Processing, please wait... then saving"));
        return;
    }
    static constexpr CommandRoute kRoutes[] = {
        {Command::Open, [](FormMain& w, const SaveFormat*) { w.open(); }},
        {Command::AddMap, [](FormMain& w, const SaveFormat*) { w.addMap(); }},
        {Command::PasteFromClipboard, [](FormMain& w, const SaveFormat*) { w.paste(); }},
        {Command::CopyTextureToClipboard, [](FormMain& w, const SaveFormat*) { w.copy(); }},
        {Command::SaveTexture, [](FormMain& w, const SaveFormat* f) { if (f) w.save(*f); }},
        {Command::Quit, [](FormMain& w, const SaveFormat*) { w.quit(); }},
        {Command::ShowContents, [](FormMain& w, const SaveFormat*) { w.showHelp(); }},
        {Command::ShowAbout, [](FormMain& w, const SaveFormat*) { w.showAbout(); }},
    };
    for (const CommandRoute& route : kRoutes)
        if (route.command == command)
            route.run(*this, format);
}

void FormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    dockStatusBar();
    layOutFromProbe();
    commandBars_->dock(); // the menu bar follows, and its notification lays out last
}

void FormMain::dockStatusBar()
{
    controls_->statusBar.Move(0, heightInTwips() - kStatusBarHeight, widthInTwips(), kStatusBarHeight);
}

void FormMain::layOutClientArea()
{
    const ClientRect client = commandBars_->GetClientRect();
    layoutWorkspace(client.left, client.top, client.right - client.left,
                    client.bottom - client.top - controls_->statusBar.Height(), true);
}

void FormMain::layOutFromProbe()
{
    // The probe box, docked to the top and then to the left of the area the bars
    // leave free, measures that area; the first refused move ends the pass.
    forms::PictureBox& probe = controls_->probe;
    const double top = commandBars_->GetClientRect().top;
    if (!probe.Move(0, top, widthInTwips(), probe.Height()))
        return;
    if (!probe.Move(0, top, probe.Width(), controls_->statusBar.Top() - top))
        return;
    layoutWorkspace(probe.Left(), probe.Top(), probe.Width(), probe.Height(), false);
}

void FormMain::layoutWorkspace(double left, double top, double width, double height, bool placeSidePanels)
{
    MainControls& c = *controls_;
    forms::TabStrip& tabs = c.tabs;
    // A group frame stands as far from the window's right edge as from the tab strip on
    // its left; the panel leaves what the tab strip's free room holds beyond it unfilled.
    const auto frameWidth = [&c] {
        constexpr double kFromTabStrip = kPanelGap + kFrameLeft;
        constexpr double kBeyondPanel = kBesideTabStrip - kPanelGap - kSidePanelWidth;
        return c.settingsPanel.Width() + kBeyondPanel - kFromTabStrip - kFrameLeft;
    };
    const auto samePlaceAsInput = [&c](forms::Control& pane) {
        return pane.Move(c.inputPane.Left(), c.inputPane.Top(), c.inputPane.Width(), c.inputPane.Height());
    };
    // A material's maps stand left of the tab strip, which gives them its room.
    // It is as wide as its longest role needs, at any scale.
    if (document_->isMaterial()) {
        const double listWidth = std::max(kMapListWidth, mapList_->role()->sizeHint().width() * forms::kTwipsPerPixel);
        mapListPlace_->Move(left, top, listWidth, height);
        left += listWidth + kPanelGap;
        width -= listWidth + kPanelGap;
    }
    // Each step gives false when its move is refused. The menu bar's notification, the one
    // caller that places the side panels, goes on past a refused step; the window's Resize
    // pass ends at it, and the controls not reached keep their places.
    // Only where the screen made the window shorter than its controls: elsewhere a short
    // room cuts the panel off, as it always has.
    const double panelHeight = panelScrolls_ ? settingsPanelHeight() : 0;
    const double barWidth = PanelScroll::Scrolls(height, panelHeight) ? PanelScroll::kBarTwips : 0;
    std::vector<std::function<bool()>> steps{
        [&] { return tabs.Move(left, top, width - kBesideTabStrip - barWidth, height); },
        [&] { return c.inputPane.Move(tabs.Left() + 50, tabs.Top() + 450, tabs.Width() - 100, tabs.Height() - 520); },
        [&] { return samePlaceAsInput(c.outputPane); },
        [&] { return samePlaceAsInput(c.previewPane); },
        [&] {
            tiled_->setGeometry(c.previewPane.widget()->rect());
            return true;
        },
        [&] { return c.selectionFrame.Move(kFrameLeft, 330, frameWidth(), c.selectionFrame.Height()); },
        [&] { return c.verticalFrame.Move(kFrameLeft, 2550, frameWidth(), c.verticalFrame.Height()); },
        [&] { return c.horizontalFrame.Move(kFrameLeft, 4290, frameWidth(), c.horizontalFrame.Height()); },
        [&] { return c.methodFrame.Move(kFrameLeft, 5925, frameWidth(), c.methodFrame.Height()); },
        [&] { return c.outputSizeFrame.Move(kFrameLeft, 7635, frameWidth(), c.outputSizeFrame.Height()); },
        [&] { return c.previewFrame.Move(kFrameLeft, 330, frameWidth(), c.previewPanel.Height() - 360); },
    };
    for (const Pane pane : kPanes) {
        forms::PictureBox& box = c.pane(pane);
        steps.push_back([&, pane] {
            return c.verticalScrollOf(pane).Move(box.Width() - PaneView::kScrollBarTwips, 0, PaneView::kScrollBarTwips,
                                                 box.Height());
        });
        steps.push_back([&, pane] {
            return c.horizontalScrollOf(pane).Move(0, box.Height() - PaneView::kScrollBarTwips,
                                                   box.Width() - PaneView::kScrollBarTwips, PaneView::kScrollBarTwips);
        });
    }
    steps.push_back([&] {
        updateScrollRanges(); // a bar that cannot take its maximum keeps the old one
        return true;
    });
    if (placeSidePanels) {
        steps.push_back([&] {
            return settingsScroll_->place(tabs.Left() + tabs.Width() + kPanelGap, top, kSidePanelWidth, tabs.Height(),
                                          panelHeight);
        });
        steps.push_back(
            [&] { return c.previewPanel.Move(c.settingsPanel.Left(), top, kSidePanelWidth, tabs.Height()); });
        // The preview options frame was sized from the panel as it stood before this
        // pass; it follows the panel's new height, or its bottom edge falls outside.
        steps.push_back(
            [&] { return c.previewFrame.Move(kFrameLeft, 330, frameWidth(), c.previewPanel.Height() - 360); });
    }
    for (const auto& step : steps)
        if (!step() && !placeSidePanels)
            return;
}

void FormMain::updateScrollRanges()
{
    for (PaneView* view : views_)
        view->updateScrollRange();
}

void FormMain::hideAllPanes()
{
    MainControls& c = *controls_;
    for (forms::PictureBox* box : {&c.inputPane, &c.outputPane, &c.previewPane, &c.settingsPanel, &c.previewPanel})
        box->SetVisible(false);
}

// Every visit to the "Preview" tab starts on "Seamless".
void FormMain::showTab()
{
    MainControls& c = *controls_;
    const int tab = c.tabs.selectedIndex();
    if (tab < 0 || tab >= int(kPanes.size()))
        return;
    const Pane pane = kPanes[std::size_t(tab)];
    QWidget* focused = focusWidget();
    hideAllPanes();
    c.pane(pane).SetVisible(true);
    if (pane == Pane::Preview) {
        c.showSeamless->setChecked(true);
        showPreview(true);
    }
    (pane == Pane::Preview ? c.previewPanel : c.settingsPanel).SetVisible(true);
    showZoom();
    showSelectionSize();
    // Hiding the panes passes the focus on (to the tab strip); a control shown again
    // gets it back, so "Create Texture" keeps it when the run brings "Output" forward.
    if (focused && focused != focusWidget() && focused->isVisible() && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
}

// The 3 x 3 tiling with its scroll bars, or the endless tiling over the whole pane.
void FormMain::showPreview(bool seamless)
{
    MainControls& c = *controls_;
    const bool endless = c.endlessTiling->isChecked();
    // The half offset and the tile lines are the endless tiling's; the 3 x 3 view has neither.
    c.halfOffset->setEnabled(endless);
    c.tileLines->setEnabled(endless);
    c.originalTiles.SetVisible(!endless && !seamless);
    c.seamlessTiles.SetVisible(!endless && seamless);
    c.verticalScrollOf(Pane::Preview).SetVisible(!endless);
    c.horizontalScrollOf(Pane::Preview).SetVisible(!endless);
    if (const DocumentMap* map = document_->shownMap())
        tiled_->setPicture(seamless ? map->texture.screen : map->work.screen);
    tiled_->setGeometry(c.previewPane.widget()->rect());
    tiled_->setVisible(endless);
    tiled_->raise();
    showZoom();
}

// Several files chosen at once are the maps of one material.
void FormMain::open()
{
    if (const QStringList names = files_->chooseFiles(true); !names.isEmpty())
        openInputs(names, {});
}

// Without an input, the map added is the input.
void FormMain::addMap()
{
    if (const QStringList names = files_->chooseFiles(false); !names.isEmpty())
        openInputs(names, {document_->hasInput() ? OpenFor::Kind::Map : OpenFor::Kind::Input});
}

void FormMain::openFile(const QString& name) { openInputs({name}, {}); }

// A map whose new role asks for other colours than it was decoded with (a colour map is
// made sRGB, the others keep their numbers) is read again from its file; a pasted
// picture has none and keeps what it was given.
void FormMain::decodeAgain(int index, MapRole was)
{
    const DocumentMap& map = document_->maps()[std::size_t(index)];
    if (ColoursOf(map.role) != ColoursOf(was) && map.file)
        openInputs({map.name}, {OpenFor::Kind::Again, index});
}

// The pictures are decoded on a worker, the window live meanwhile; Esc leaves them.
// An open given while other work is under way waits for it.
// A material's maps are decoded as the roles their names give ask (ColoursOf): only a
// colour map is made sRGB; a picture alone is colour.
void FormMain::openInputs(const QStringList& names, OpenFor purpose)
{
    if (busy()) {
        waiting_.push_back([this, names, purpose] { openInputs(names, purpose); });
        return;
    }
    if (purpose.kind == OpenFor::Kind::Again && std::size_t(purpose.index) >= document_->maps().size())
        return; // another input came in meanwhile
    std::vector<Colours> colours;
    for (const QString& name : names) {
        const bool map = purpose.kind != OpenFor::Kind::Input || names.size() > 1;
        colours.push_back(purpose.kind == OpenFor::Kind::Again
                              ? ColoursOf(document_->maps()[std::size_t(purpose.index)].role)
                              : map ? ColoursOf(GuessedRole(name)) : Colours::Shown);
    }
    runner_->dropKept(); // decoding checks the memory there is: given back first
    if (!files_->open(names, colours))
        return;
    opening_ = purpose;
    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    controls_->statusBar.ShowProgress(-1);
}

void FormMain::finishOpen()
{
    forms::SetMousePointer(this, forms::MousePointer::Default);
    controls_->statusBar.HideProgress();
    if (std::vector<NewInput> inputs = files_->takeOpened(); !inputs.empty()) {
        // Pictures that came in end what an open left before them said, whether its
        // decode has ended yet or not.
        if (const std::optional<QString> said = controls_->statusBar.PanelText(2); said == kNotOpened || said == kStopping)
            controls_->statusBar.SetPanelText(2, {});
        showNewInputs(std::move(inputs), opening_);
    }
    afterWork();
}

// Esc stops the run, or leaves the open under way; the status says so.
void FormMain::stopWork()
{
    runner_->cancel();
    if (files_->opening()) {
        controls_->statusBar.SetPanelText(2, kStopping);
        files_->stopOpening();
    }
}

void FormMain::openFiles(const QStringList& names)
{
    if (names.isEmpty())
        return;
    // Said before the first opens, so that it stands while a refusal's message is up.
    if (names.size() > 1) {
        QStringList left;
        for (qsizetype i = 1; i < names.size(); ++i)
            left << QFileInfo(names[i]).fileName();
        controls_->statusBar.SetPanelText(
            2, QStringLiteral("Only the first picture opens; left unopened: %1").arg(left.join(QStringLiteral(", "))));
    }
    openFile(names.front());
}

void FormMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FormMain::dropEvent(QDropEvent* event)
{
    const QString name = droppedFile(event->mimeData());
    if (name.isEmpty())
        return;
    event->acceptProposedAction();
    openFile(name);
}

// A file copied in a file manager is on the clipboard as its name alone: it opens as
// that file. A picture on the clipboard comes first.
void FormMain::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (const QString file = droppedFile(data); !file.isEmpty() && !data->hasImage()) {
        openFile(file);
        return;
    }
    runner_->dropKept(); // as for an open
    if (std::optional<NewInput> input = files_->paste()) {
        std::vector<NewInput> inputs;
        inputs.push_back(std::move(*input));
        showNewInputs(std::move(inputs), {});
    }
    runner_->prepare();
}

// The maps of a material are of one size: a picture of another size is refused, named
// with its size, and nothing changes.
void FormMain::showNewInputs(std::vector<NewInput> inputs, OpenFor purpose)
{
    const auto refuse = [this](const QString& what, const NewInput& input, const QString& why) {
        services_.message({MessageIcon::Critical, QStringLiteral("Error"), what + QFileInfo(input.name).fileName(), why});
    };
    if (purpose.kind == OpenFor::Kind::Again) {
        // The same file as the map's, as it was when it was opened; else the numbers stay.
        const std::vector<DocumentMap>& maps = document_->maps();
        const std::size_t index = std::size_t(purpose.index);
        if (index < maps.size() && maps[index].file == inputs.front().file &&
            inputs.front().picture.size() == document_->inputSize())
            document_->setMapInput(purpose.index, std::move(inputs.front().picture));
        else
            refuse(QStringLiteral("Unable to read again "), inputs.front(),
                   QStringLiteral("The file has changed since it was opened; the map keeps its colours as they were "
                                  "read."));
        return;
    }
    if (purpose.kind == OpenFor::Kind::Map) {
        if (const QString why = document_->sizeRefusal(inputs.front().name, inputs.front().picture.size()); !why.isEmpty())
            return refuse(QStringLiteral("Unable to add "), inputs.front(), why);
        document_->addMap(std::move(inputs.front()));
        return;
    }
    for (const NewInput& input : inputs)
        if (const QString why = SizeRefusal(input.name, input.picture.size(), inputs.front().name,
                                            inputs.front().picture.size());
            !why.isEmpty())
            return refuse(QStringLiteral("Unable to open "), input, why);
    shared_.inputName = inputs.front().name.toStdString();
    document_->setInput(std::move(inputs));
}

// A new input shows on the "Input" tab; the selection covering it follows.
void FormMain::showInput()
{
    MainControls& c = *controls_;
    showShownMap();
    c.selectionOutline.SetVisible(true);
    showMaps();
    if (shownPane() != Pane::Input)
        c.tabs.select(int(Pane::Input));
}

// The chosen map in every pane and the preview, with its reading.
void FormMain::showShownMap()
{
    MainControls& c = *controls_;
    c.inputPicture.SetPicture(document_->shownMap()->input.screen);
    c.inputPicture.Refresh();
    showTextures();
    updateScrollRanges();
    showSelectionSize();
}

// The list of maps shows beside the panes only for a material, and takes its room.
void FormMain::showMaps()
{
    if (mapList_->isVisibleTo(this) == document_->isMaterial())
        return;
    mapList_->setVisible(document_->isMaterial());
    layOutClientArea();
}

// The tabs are the panes, in order.
Pane FormMain::shownPane() const
{
    const int tab = controls_->tabs.selectedIndex();
    return tab >= 0 && tab < int(kPanes.size()) ? kPanes[std::size_t(tab)] : Pane::Input;
}

PaneView& FormMain::currentView() const { return *views_[std::size_t(shownPane())]; }

// Ctrl+plus and Ctrl+minus zoom the pane shown by steps, Ctrl+0 fits it, Ctrl+1 shows
// 100 %; the status bar shows the zoom of the pane shown.
void FormMain::connectNavigation()
{
    for (PaneView* view : views_)
        connect(view, &PaneView::zoomChanged, this, &FormMain::showZoom);
    const struct {
        QKeySequence keys;
        void (PaneView::*zoom)();
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &PaneView::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &PaneView::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &PaneView::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &PaneView::zoomToFit},
        {QKeySequence(Qt::CTRL | Qt::Key_1), &PaneView::zoomToActualSize},
    };
    for (const auto& shortcut : shortcuts)
        connect(new QShortcut(shortcut.keys, this), &QShortcut::activated, this,
                [this, zoom = shortcut.zoom] { (currentView().*zoom)(); });
}

// The endless tiling is always at 100 %.
void FormMain::showZoom()
{
    const bool endless = shownPane() == Pane::Preview && controls_->endlessTiling->isChecked();
    const long percent = endless ? 100 : std::lrint(currentView().zoom() * 100);
    controls_->statusBar.SetPanelText(3, QStringLiteral("%1 %").arg(percent));
}

// The bands the blend will mix, shaded inside the selection: the strength's share of
// the work picture along each chosen edge, whatever the zoom or the output size.
void FormMain::showBands()
{
    MainControls& c = *controls_;
    std::vector<QRectF> bands;
    const std::optional<TextureSettings>& settings = document_->settings();
    std::optional<CapturePlan> plan;
    if (settings && document_->hasInput())
        if (const Result<CapturePlan> planned = PlanTexturePictures(document_->inputSize(), document_->selection(), *settings); planned)
            plan = planned.value;
    // A selection no texture can come from has no bands, nor a method without them.
    const MethodRow& method = MethodOf(settings ? settings->method : TextureMethod::Mirror);
    if (plan && method.bands) {
        const int columns = BandWidth(settings->horizontalStrength, plan->workWidth);
        const int rows = BandWidth(settings->verticalStrength, plan->workHeight);
        const double across = double(columns) / plan->workWidth, down = double(rows) / plan->workHeight;
        if (!method.edges) {
            // Across the wrap: the smaller half at the left (top), the larger at the right (bottom).
            const double left = double(columns / 2) / plan->workWidth, top = double(rows / 2) / plan->workHeight;
            for (const QRectF& band : {QRectF(0, 0, left, 1), QRectF(left - across + 1, 0, across - left, 1),
                                       QRectF(0, 0, 1, top), QRectF(0, top - down + 1, 1, down - top)})
                if (band.width() > 0 && band.height() > 0)
                    bands.push_back(band);
        } else {
            if (across > 0)
                bands.emplace_back(settings->horizontalEdge == HorizontalEdge::Left ? 0 : 1 - across, 0, across, 1);
            if (down > 0)
                bands.emplace_back(0, settings->verticalEdge == VerticalEdge::Top ? 0 : 1 - down, 1, down);
        }
    }
    c.selectionOutline.SetShading(std::move(bands));
}

void FormMain::createClicked()
{
    if (runner_->running())
        return; // one run at a time
    if (shared_.inputName.empty()) {
        services_.message(
            {MessageIcon::Information, QStringLiteral("Tessellary"), QStringLiteral("Please select a input file"), {}});
        open();
        return; // even when a picture was opened: the user presses the button again
    }
    if (files_->saving() || files_->opening()) {
        waiting_.push_back([this] { createClicked(); }); // the save or the open under way ends first
        return;
    }
    runner_->start();
}

// The selection's size snapped to whole periods of the pattern under it; the period
// found (across x down, in pixels, "none" for an axis without one) beside the button.
void FormMain::fitRegionToPattern()
{
    MainControls& c = *controls_;
    if (!document_->hasInput())
        return;
    try {
        // Measured on the map the plan is guided by, as the command line does, whichever is shown.
        const std::vector<MaterialInput> maps = document_->runInputs();
        const RegionFit fit = FitRegion(viewOf(PatternGuide(maps)), document_->selection());
        selection_->setSelection(fit.region);
        c.period->setText(PeriodText(fit.period));
        // A period too long for one line beside the button takes two, as far above the
        // button's middle as below it.
        const double height = std::max(kPeriodHeight, c.period->heightForWidth(c.period->width()) * forms::kTwipsPerPixel);
        c.period.Move(c.period.Left(), c.fitToPattern.Top() + (c.fitToPattern.Height() - height) / 2, c.period.Width(),
                      height);
        c.statusBar.SetPanelText(2, fit.period.across.found() || fit.period.down.found()
                                        ? QString()
                                        : QStringLiteral("No regular pattern found in the selection"));
    } catch (const EngineError& error) {
        c.period->clear();
        c.statusBar.SetPanelText(2, QString::fromUtf8(error.what()));
    }
}

void FormMain::showRunStarted()
{
    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    controls_->statusBar.ShowProgress(0);
    showSelectionSize();
}

// A whole new texture replaces the old one. The old texture's seam reading goes with
// it; the new one's follows when it has been measured.
void FormMain::showTextures()
{
    MainControls& c = *controls_;
    const DocumentMap& map = *document_->shownMap();
    c.workPicture.SetPicture(map.work.screen); // each box takes its picture's size
    c.texturePicture.SetPicture(map.texture.screen);
    c.texturePicture.Refresh();
    c.originalTiles.SetPicture(map.work.screen); // laid 3 x 3 at paint time
    c.seamlessTiles.SetPicture(map.texture.screen);
    if (map.seams)
        ShowSeamReading(c.seamReading.get(), *map.seams);
    else
        c.seamReading->clear();
    tiled_->setPicture(c.showSeamless->isChecked() ? map.texture.screen : map.work.screen);
}

void FormMain::showSeams()
{
    if (const DocumentMap* map = document_->shownMap(); map && map->seams)
        ShowSeamReading(controls_->seamReading.get(), *map->seams);
    emit seamsShown();
}

// A run that failed or was stopped leaves everything as it was.
void FormMain::showRunResult(bool made)
{
    MainControls& c = *controls_;
    c.statusBar.HideProgress();
    forms::SetMousePointer(this, forms::MousePointer::Default);
    updateScrollRanges();
    if (made && shownPane() == Pane::Input)
        c.tabs.select(int(Pane::Output));
    showSelectionSize();
    emit runFinished();
    afterWork();
}

// What a picture keeps that an ordinary photo has not: "16-bit", "alpha".
static QString depthText(const QImage& picture)
{
    QString text;
    if (const std::optional<PixelLayout> layout = LayoutOf(picture.format())) {
        const LayoutFacts facts = FactsOf(*layout);
        if (facts.type == SampleType::Unsigned16)
            text += QStringLiteral(", 16-bit");
        if (facts.hasAlpha())
            text += QStringLiteral(", alpha");
    }
    return text;
}

// The size of what the tab shows and what it keeps: on the "Output" tab the texture's,
// elsewhere the selection's beside what the input keeps (the texture made from it
// keeps it too).
void FormMain::showSelectionSize()
{
    const DocumentMap* map = document_->shownMap();
    const QImage texture = map ? map->texture.held : QImage();
    const QString text = shownPane() == Pane::Output && !texture.isNull()
                             ? QStringLiteral("Size: %1 x %2").arg(texture.width()).arg(texture.height()) + depthText(texture)
                             : SelectionTool::sizeText(document_->selection()) + depthText(map ? map->input.held : QImage());
    controls_->statusBar.SetPanelText(1, text);
}

// The file is written on a worker, the window live meanwhile.
void FormMain::save(const SaveFormat& format)
{
    runner_->dropKept(); // the save checks the memory there is: given back first
    if (!files_->save(*document_, format)) {
        runner_->prepare(); // no save after all: the next press's blocks are touched again
        return;
    }
    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    controls_->statusBar.ShowProgress(-1);
    controls_->statusBar.SetPanelText(2, QStringLiteral("Saving, please wait..."));
}

// After a run or a save: the commands that waited run in turn, each again waiting for
// work it starts.
void FormMain::afterWork()
{
    while (!busy() && !waiting_.empty()) {
        const std::function<void()> command = std::move(waiting_.front());
        waiting_.pop_front();
        command();
    }
    if (!busy()) {
        // Blocks for the press the window would start now, touched while it waits for the
        // user; the pictures a press, an open or a save let go of are given back by now.
        runner_->prepare();
        emit idle();
    }
}

// Closing stops a run and lets a save finish: a file is never left half written.
void FormMain::closeEvent(QCloseEvent* event)
{
    waiting_.clear();
    files_->stopOpening();
    runner_->cancel();
    runner_->waitForStop();
    files_->waitForSave();
    QWidget::closeEvent(event);
}

void FormMain::copy()
{
    if (const DocumentMap* map = document_->shownMap())
        files_->copy(map->texture.held);
}

void FormMain::quit()
{
    close();
    services_.endProgram();
}

HelpWindow* FormMain::helpWindow() const { return help_.data(); }

// The help window shows the pages help.chm is made from, so help needs no viewer of the
// desktop's. Missing pages are told, never passed over in silence; the window opens as
// long as its contents and start page are there.
void FormMain::showHelp()
{
    const QString& folder = services_.helpFolder;
    const QStringList missing = HelpWindow::missingFiles(folder);
    if (!missing.isEmpty())
        services_.message({MessageIcon::Information, QStringLiteral("Tessellary"),
                           QStringLiteral("Some help pages cannot be found."),
                           QStringLiteral("Missing from %1: %2").arg(folder, missing.join(QStringLiteral(", ")))});
    if (missing.contains(QLatin1String(HelpWindow::kContentsFile)) ||
        missing.contains(QLatin1String(HelpWindow::kDefaultTopic)))
        return;
    if (!help_)
        help_ = new HelpWindow(folder, this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void FormMain::showAbout()
{
    shared_.splashAsAbout = 1;
    FormFlash about(shared_, {}, this);
    about.setWindowModality(Qt::ApplicationModal);
    about.exec();
}

} // namespace tess

#include "ui/form_main.h"

#include "imageio/picture_codec.h"
#include "imageio/available_memory.h"
#include "ui/form_flash.h"
#include "ui/forms/steps.h"
#include "ui/help_window.h"
#include "ui/selection_tool.h"
#include "ui/settings_panel.h"
#include "ui_form_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <cmath>

// The resources live in a static library, so the program registers them itself.
static void initResources()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(help);
}

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

constexpr double kStatusBarHeight = 375;
constexpr double kSidePanelWidth = 2950;

// The command set's ids and what they run; any other id does nothing.
struct CommandRoute {
    int id;
    void (*run)(FormMain& window);
};

// The desktop's file dialog. Without a start folder it opens where the last one of
// this window ended.
FileDialogAnswer desktopFileDialog()
{
    return [lastFolder = std::make_shared<QString>()](const FileDialogRequest& request) -> std::optional<QString> {
        const bool open = request.kind == FileDialogRequest::Kind::Open;
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::HideNameFilterDetails); // the descriptions name their patterns
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        const QString folder = request.initialFolder.isEmpty() ? *lastFolder : request.initialFolder;
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName); // after the folder, which would clear the name

        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        *lastFolder = dialog.directory().absolutePath();
        return dialog.selectedFiles().front();
    };
}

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
    return data->urls().front().toLocalFile();
}

} // namespace

FormMain::Services FormMain::desktopServices()
{
    return {
        QCoreApplication::applicationDirPath(),
        QStringLiteral(":/help/"),
        [] { QCoreApplication::exit(0); },
        desktopFileDialog(),
        desktopMessage,
        AvailableMemoryBytes,
    };
}

FormMain::FormMain(PublicDim& shared, Services services, QWidget* parent)
    : QWidget(parent), shared_(shared), services_(std::move(services)), ui_(std::make_unique<Ui::FormMain>()),
      files_(shared_, services_.fileDialog, services_.message)
{
    initResources();
    ui_->setupUi(this);
    // Menus, dialogs and message boxes are windows of their own; they take the window's
    // typeface too.
    QApplication::setFont(font());
    setWindowIcon(programIcon());
    setAcceptDrops(true);
    controls_ = std::make_unique<MainControls>(*ui_, *this);
    commandBars_ = new CommandBars(this);
    selection_ = new SelectionTool(controls_->inputPicture, controls_->selectionOutline, this);
    settings_ = new SettingsPanel(*controls_, this);
    connectParts();
    connectNavigation();
    dockStatusBar();
    load();
    setMinimumWindowSize();
}

// Never so small that "Create Texture" is cut off at the bottom of the settings panel,
// nor so narrow that the tab strip has no room beside the side panel.
void FormMain::setMinimumWindowSize()
{
    constexpr double kBelowCreate = 30;
    constexpr double kNarrowestTabStrip = 3000;
    constexpr double kBesideTabStrip = 3000; // what the layout leaves right of the tab strip
    const forms::Control& create = controls_->createTexture;
    const double panelHeight = create.Top() + create.Height() + kBelowCreate;
    const int menuHeight = commandBars_->menuBar() ? commandBars_->menuBar()->sizeHint().height() : 0;
    setMinimumSize(int(std::ceil((kNarrowestTabStrip + kBesideTabStrip) / forms::kTwipsPerPixel)),
                   menuHeight + int(std::ceil((panelHeight + kStatusBarHeight) / forms::kTwipsPerPixel)));
}

FormMain::~FormMain() = default;

void FormMain::connectParts()
{
    MainControls& c = *controls_;
    connect(commandBars_, &CommandBars::Execute, this, &FormMain::execute);
    connect(commandBars_, &CommandBars::ResizeClient, this, &FormMain::layOutClientArea);
    c.tabs.onClick([this] { showTab(); });
    for (const Pane pane : kPanes) {
        c.verticalScrollOf(pane).onChange([this, pane](int) { scrollPane(pane); });
        c.horizontalScrollOf(pane).onChange([this, pane](int) { scrollPane(pane); });
    }
    connect(c.showOriginal.get(), &QRadioButton::clicked, this, [this] { showPreview(false); });
    connect(c.showSeamless.get(), &QRadioButton::clicked, this, [this] { showPreview(true); });

    connect(c.selectMode.get(), &QRadioButton::clicked, this, [this] { selection_->setMode(SelectionMode::Select); });
    connect(c.moveMode.get(), &QRadioButton::clicked, this, [this] { selection_->setMode(SelectionMode::Move); });
    connect(c.flashSelection.get(), &QCheckBox::toggled, selection_, &SelectionTool::setFlashing);
    connect(c.selectAll.get(), &QPushButton::clicked, selection_, &SelectionTool::selectAll);
    connect(selection_, &SelectionTool::selectionChanged, this, &FormMain::showSelectionSize);
    connect(selection_, &SelectionTool::selectionChanged, this, &FormMain::showBands);
    connect(settings_, &SettingsPanel::changed, this, &FormMain::showBands);
    connect(selection_, &SelectionTool::message, this,
            [this](const QString& text) { RunStep([&] { controls_->statusBar.SetPanelText(2, text); }); });
    connect(c.createTexture.get(), &QPushButton::clicked, this, &FormMain::createClicked);

    connect(&runWatcher_, &QFutureWatcherBase::finished, this, &FormMain::finishRun);
    connect(&runWatcher_, &QFutureWatcherBase::progressValueChanged, this,
            [this](int percent) { controls_->statusBar.ShowProgress(percent); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &FormMain::cancelRun);
    connect(&saveWatcher_, &QFutureWatcherBase::finished, this, &FormMain::finishSave);
}

void FormMain::load()
{
    MainControls& c = *controls_;
    const auto boxes = {&c.inputPicture, &c.texturePicture, &c.workPicture, &c.originalTiles, &c.seamlessTiles};
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    RunSteps(OnFailure::SkipStep, {
        [&] { shared_.AppFolder = FolderWithSeparator(services_.programFolder.toStdString()); },
        [&] { c.selectionOutline.SetVisible(false); },
        [&] {
            for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.workPicture})
                RunStep([box] { box->SetBorderStyle(forms::BorderStyle::None); });
        },
        [&] {
            for (forms::PictureBox* box : boxes)
                RunStep([box] { box->SetScaleMode(forms::ScaleMode::Pixel); });
        },
        [&] {
            for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.originalTiles, &c.seamlessTiles})
                RunStep([box] { box->SetBackColor(Qt::black); });
        },
        [&] { c.selectionOutline.Move(0, 0, c.inputPicture.ScaleWidth(), c.inputPicture.ScaleHeight()); },
        [&] { c.originalTiles.Move(0, 0, 10, 10); },
        [&] { c.seamlessTiles.Move(0, 0, 10, 10); },
        [&] {
            // The previews lay their picture 3 x 3 and take the size that needs.
            for (forms::PictureBox* tiles : {&c.originalTiles, &c.seamlessTiles}) {
                tiles->SetTiles(3);
                tiles->SetAutoSize(true);
            }
        },
        [&] {
            for (forms::PictureBox* panel : {&c.settingsPanel, &c.previewPanel})
                RunSteps(OnFailure::SkipStep, {[&] { panel->SetBackColor(buttonFace); },
                                               [&] { panel->SetBorderStyle(forms::BorderStyle::None); },
                                               [&] { panel->SetWidth(kSidePanelWidth); }});
        },
        [&] { c.verticalGroup.SetBorderStyle(forms::BorderStyle::None); },
        [&] { c.horizontalGroup.SetBorderStyle(forms::BorderStyle::None); },
        [&] { hideAllPanes(); },
        [&] { showTab(); },
        [&] { selection_->setMode(SelectionMode::Select); },
        [&] { commandBars_->LoadDesignerBars(); },
        [&] { skin_.AttachToWindow(this); },
        [&] { skin_.LoadSkin(QString::fromStdString(shared_.AppFolder) + QStringLiteral("skin.cjstyles"), {}); },
    });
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

void FormMain::execute(int id)
{
    // A command waits for the texture being made or saved, so it works on the result.
    waitUntilIdle();
    static constexpr CommandRoute kRoutes[] = {
        {1021, [](FormMain& w) { w.open(); }},
        {1022, [](FormMain& w) { w.paste(); }},
        {1023, [](FormMain& w) { w.copy(); }},
        {1024, [](FormMain& w) { w.save(u"JPG"); }},
        {1025, [](FormMain& w) { w.save(u"BMP"); }},
        {1026, [](FormMain& w) { w.save(u"PNG"); }},
        {1027, [](FormMain& w) { w.save(u"TGA"); }},
        {1028, [](FormMain& w) { w.save(u"TIF"); }},
        {1029, [](FormMain& w) { w.save(u"GIF"); }},
        {1030, [](FormMain& w) { w.save(u"EMF"); }},
        {1031, [](FormMain& w) { w.quit(); }},
        {1034, [](FormMain& w) { w.showHelp(); }},
        {1035, [](FormMain& w) { w.showAbout(); }},
    };
    for (const CommandRoute& route : kRoutes)
        if (route.id == id)
            RunStep([&] { route.run(*this); });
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
    RunStep([this] {
        controls_->statusBar.Move(0, heightInTwips() - kStatusBarHeight, widthInTwips(), kStatusBarHeight);
    });
}

void FormMain::layOutClientArea()
{
    ClientRect client;
    double statusHeight = 0;
    RunSteps(OnFailure::SkipStep, {
        [&] { client = commandBars_->GetClientRect(); },
        [&] { statusHeight = controls_->statusBar.Height(); },
        [&] {
            layoutWorkspace(client.left, client.top, client.right - client.left,
                            client.bottom - client.top - statusHeight, true);
        },
    });
}

void FormMain::layOutFromProbe()
{
    // The probe box, docked to the top and then to the left of the area the bars
    // leave free, measures that area; the first failing step ends the pass.
    forms::PictureBox& probe = controls_->probe;
    const double top = commandBars_->GetClientRect().top;
    RunSteps(OnFailure::EndSequence, {
        [&] { probe.Move(0, top, widthInTwips(), probe.Height()); },
        [&] { probe.Move(0, top, probe.Width(), controls_->statusBar.Top() - top); },
        [&] { layoutWorkspace(probe.Left(), probe.Top(), probe.Width(), probe.Height(), false); },
    });
}

void FormMain::layoutWorkspace(double left, double top, double width, double height, bool placeSidePanels)
{
    MainControls& c = *controls_;
    forms::TabStrip& tabs = c.tabs;
    std::vector<std::function<void()>> steps{
        [&] { tabs.Move(left, top, width - 3000, height); },
        [&] { c.inputPane.Move(tabs.Left() + 50, tabs.Top() + 450, tabs.Width() - 100, tabs.Height() - 520); },
        [&] { c.outputPane.Move(c.inputPane.Left(), c.inputPane.Top(), c.inputPane.Width(), c.inputPane.Height()); },
        [&] { c.previewPane.Move(c.inputPane.Left(), c.inputPane.Top(), c.inputPane.Width(), c.inputPane.Height()); },
        [&] { c.selectionFrame.Move(10, 330, c.settingsPanel.Width() - 20, c.selectionFrame.Height()); },
        [&] { c.verticalFrame.Move(10, 2550, c.settingsPanel.Width() - 20, c.verticalFrame.Height()); },
        [&] { c.horizontalFrame.Move(10, 4290, c.settingsPanel.Width() - 20, c.horizontalFrame.Height()); },
        [&] { c.outputSizeFrame.Move(10, 6435, c.settingsPanel.Width() - 20, c.outputSizeFrame.Height()); },
        [&] { c.previewFrame.Move(10, 330, c.settingsPanel.Width() - 20, c.settingsPanel.Height() - 360); },
    };
    for (const Pane pane : kPanes) {
        forms::PictureBox& box = c.pane(pane);
        steps.push_back([&, pane] {
            c.verticalScrollOf(pane).Move(box.Width() - kScrollBarTwips, 0, kScrollBarTwips, box.Height());
        });
        steps.push_back([&, pane] {
            c.horizontalScrollOf(pane).Move(0, box.Height() - kScrollBarTwips, box.Width() - kScrollBarTwips,
                                            kScrollBarTwips);
        });
    }
    steps.push_back([&] { updateScrollRanges(); });
    if (placeSidePanels) {
        steps.push_back(
            [&] { c.settingsPanel.Move(tabs.Left() + tabs.Width() + 20, top, kSidePanelWidth, tabs.Height()); });
        steps.push_back([&] { c.previewPanel.Move(c.settingsPanel.Left(), top, kSidePanelWidth, tabs.Height()); });
        // The preview options frame was sized from the panel as it stood before this
        // pass; it follows the panel's new height, or its bottom edge falls outside.
        steps.push_back([&] {
            c.previewFrame.Move(10, 330, c.settingsPanel.Width() - 20, c.settingsPanel.Height() - 360);
        });
    }
    // The menu bar's notification, the one caller that places the side panels, skips a
    // failing step; the window's Resize pass ends at it.
    RunSteps(placeSidePanels ? OnFailure::SkipStep : OnFailure::EndSequence, steps);
}

// The picture each pane scrolls; the preview pane's two tilings share one offset and
// the original's size.
void FormMain::updateScrollRanges()
{
    MainControls& c = *controls_;
    const std::pair<Pane, forms::PictureBox*> panes[] = {
        {Pane::Input, &c.inputPicture}, {Pane::Output, &c.texturePicture}, {Pane::Preview, &c.originalTiles}};
    // The number of pixels by which the picture overhangs the part of the pane left
    // free by the scroll bars, or 0; a maximum a bar cannot take is not set.
    const auto overhang = [](double paneSize, double pictureSize) {
        const double visible = paneSize - kScrollBarTwips;
        return visible >= pictureSize ? 0.0 : std::nearbyint((pictureSize - visible) / forms::kTwipsPerPixel);
    };
    for (const auto& [pane, picture] : panes) {
        forms::PictureBox& box = c.pane(pane);
        RunStep([&] { c.horizontalScrollOf(pane).SetMax(overhang(box.Width(), picture->Width())); });
        RunStep([&] { c.verticalScrollOf(pane).SetMax(overhang(box.Height(), picture->Height())); });
    }
}

void FormMain::scrollPane(Pane pane)
{
    MainControls& c = *controls_;
    const double left = -c.horizontalScrollOf(pane).Value() * forms::kTwipsPerPixel;
    const double top = -c.verticalScrollOf(pane).Value() * forms::kTwipsPerPixel;
    for (forms::PictureBox* picture : picturesOf(pane)) {
        RunStep([&] { picture->SetLeft(left); });
        RunStep([&] { picture->SetTop(top); });
    }
}

void FormMain::hideAllPanes()
{
    MainControls& c = *controls_;
    RunSteps(OnFailure::EndSequence, {
        [&] { c.inputPane.SetVisible(false); },
        [&] { c.outputPane.SetVisible(false); },
        [&] { c.previewPane.SetVisible(false); },
        [&] { c.settingsPanel.SetVisible(false); },
        [&] { c.previewPanel.SetVisible(false); },
    });
}

// Every visit to the "Preview" tab starts on "Seamless".
void FormMain::showTab()
{
    MainControls& c = *controls_;
    const int tab = c.tabs.SelectedIndex();
    if (tab < 1 || tab > 3)
        return;
    const Pane pane = kPanes[std::size_t(tab - 1)];
    QWidget* focused = focusWidget();
    RunSteps(OnFailure::SkipStep, {
        [&] { hideAllPanes(); },
        [&] { c.pane(pane).SetVisible(true); },
        [&] {
            if (pane != Pane::Preview)
                return;
            c.showSeamless->setChecked(true);
            showPreview(true);
        },
        [&] { (pane == Pane::Preview ? c.previewPanel : c.settingsPanel).SetVisible(true); },
        [&] { showZoom(); },
        [&] {
            // Hiding the panes passes the focus on (to the tab strip); a control shown
            // again gets it back, so "Create Texture" keeps it when the run brings
            // "Output" forward.
            if (focused && focused != focusWidget() && focused->isVisible() && focused->isEnabled())
                focused->setFocus(Qt::OtherFocusReason);
        },
    });
}

void FormMain::showPreview(bool seamless)
{
    MainControls& c = *controls_;
    RunSteps(OnFailure::SkipStep, {[&] { c.originalTiles.SetVisible(!seamless); },
                                   [&] { c.seamlessTiles.SetVisible(seamless); }});
}

void FormMain::open()
{
    if (const std::optional<QString> name = files_.chooseFile())
        openFile(*name);
}

void FormMain::openFile(const QString& name)
{
    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    std::optional<NewInput> input = files_.open(name);
    forms::SetMousePointer(this, forms::MousePointer::Default);
    if (input)
        showNewInput(std::move(*input));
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

void FormMain::paste()
{
    if (std::optional<NewInput> input = files_.paste())
        showNewInput(std::move(*input));
}

// A new input shows with the selection covering it, on the "Input" tab.
void FormMain::showNewInput(NewInput input)
{
    MainControls& c = *controls_;
    shared_.InputName = input.name;
    RunSteps(OnFailure::SkipStep, {
        [&] { c.inputPicture.SetPicture(input.picture); },
        [&] { c.inputPicture.Refresh(); },
        [&] { c.selectionOutline.Move(0, 0, c.inputPicture.ScaleWidth(), c.inputPicture.ScaleHeight()); },
        [&] { c.selectionOutline.SetVisible(true); },
        [&] { showBands(); },
        [&] { updateScrollRanges(); },
        [&] {
            if (c.tabs.SelectedIndex() != 1)
                c.tabs.Select(1);
        },
    });
}

void FormMain::showSelectionSize()
{
    RunStep([this] { controls_->statusBar.SetPanelText(1, SelectionTool::sizeText(selection_->selection())); });
}

// The file is written on a worker, the window live meanwhile; finishSave() tells a failure.
void FormMain::save(QStringView code)
{
    const QImage texture = controls_->texturePicture.Picture();
    saving_ = files_.chooseSaveTarget(texture, code);
    if (!saving_)
        return;
    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    controls_->statusBar.ShowProgress(-1);
    saveWatcher_.setFuture(QtConcurrent::run(SavePicture, texture, saving_->path, *saving_->format));
}

void FormMain::finishSave()
{
    forms::SetMousePointer(this, forms::MousePointer::Default);
    controls_->statusBar.HideProgress();
    if (saving_)
        files_.saved(*std::exchange(saving_, std::nullopt), saveWatcher_.result());
    emit saveFinished();
}

// The window stays live meanwhile; the result has been taken when this returns.
void FormMain::waitUntilIdle()
{
    while (busy()) {
        QEventLoop loop;
        connect(this, &FormMain::runFinished, &loop, &QEventLoop::quit);
        connect(this, &FormMain::saveFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Closing stops a run and lets a save finish: a file is never left half written.
void FormMain::closeEvent(QCloseEvent* event)
{
    cancelRun();
    runWatcher_.waitForFinished();
    saveWatcher_.waitForFinished();
    QWidget::closeEvent(event);
}

void FormMain::copy() { files_.copy(controls_->texturePicture.Picture()); }

void FormMain::quit()
{
    RunStep([this] { close(); });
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
    RunSteps(OnFailure::SkipStep, {
        [&] { shared_.SplashAsAbout = 1; },
        [&] {
            FormFlash about(shared_, {}, this);
            about.setWindowModality(Qt::ApplicationModal);
            about.exec();
        },
    });
}

} // namespace tess

#include "ui/form_main.h"

#include "ui/available_memory.h"
#include "ui/form_flash.h"
#include "ui/forms/steps.h"
#include "ui_form_main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <cmath>

// The resources live in a static library, so the program registers them itself.
static void initResources()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(resources);
}

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

constexpr double kStatusBarHeight = 375;
constexpr double kScrollBarThickness = 250;
constexpr double kSidePanelWidth = 2950;

// The command set's ids and the handlers they run; any other id does nothing.
struct CommandRoute {
    int id;
    void (FormMain::*handler)();
};
constexpr CommandRoute kCommandRoutes[] = {
    {1021, &FormMain::M_Open_Click},    {1022, &FormMain::M_Paste_Click},   {1023, &FormMain::M_Copyto_Click},
    {1024, &FormMain::M_SaveJPG_Click}, {1025, &FormMain::M_SaveBMP_Click}, {1026, &FormMain::M_SavePNG_Click},
    {1027, &FormMain::M_SaveTGA_Click}, {1028, &FormMain::M_SaveTIF_Click}, {1029, &FormMain::M_SaveGIF_Click},
    {1030, &FormMain::M_SaveEMF_Click}, {1031, &FormMain::M_Quit_Click},    {1034, &FormMain::M_Contents_Click},
    {1035, &FormMain::M_About_Click},
};

// The desktop's file dialog. Without a start folder it opens where the last one was.
std::optional<QString> showFileDialog(const FileDialogRequest& request)
{
    static QString lastFolder;
    const bool open = request.kind == FileDialogRequest::Kind::Open;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails); // the descriptions name their patterns
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    const QString folder = request.initialFolder.isEmpty() ? lastFolder : request.initialFolder;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName); // after the folder, which would clear the name

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    lastFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles().front();
}

QIcon programIcon()
{
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(QStringLiteral(":/icon/tessellary-%1.png").arg(QLatin1String(size)));
    return icon;
}

} // namespace

FormMain::Services FormMain::desktopServices()
{
    return {
        QCoreApplication::applicationDirPath(),
        [](const QString& path) {
            if (QFileInfo::exists(path))
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        },
        [] { QCoreApplication::exit(0); },
        showFileDialog,
        [](MessageIcon icon, const QString& title, const QString& text) {
            QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Information, title,
                            text, QMessageBox::Ok, QApplication::activeWindow());
            box.exec();
        },
        AvailableMemoryBytes,
    };
}

FormMain::FormMain(PublicDim& shared, Services services, QWidget* parent)
    : QWidget(parent), CommonDialog1(services.fileDialog),
      Bitmap([this](const std::string& text) {
          ++transferFailures_;
          showMessage(MessageIcon::None, QString::fromStdString(text));
      }),
      shared_(shared), services_(std::move(services)), ui_(std::make_unique<Ui::FormMain>())
{
    initResources();
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    setAcceptDrops(true);
    controls_ = std::make_unique<FormMainControls>(*ui_, *this);
    commandBars_ = new CommandBars(this);
    connectHandlers();
    connectSelectionTool();
    connectSettingsFields();
    dockStatusBar();
    Form_Load();
}

FormMain::~FormMain() = default;

void FormMain::connectHandlers()
{
    FormMainControls& c = *controls_;
    connect(commandBars_, &CommandBars::Execute, this, &FormMain::CommandBars1_Execute);
    connect(commandBars_, &CommandBars::ResizeClient, this, &FormMain::CommandBars1_ResizeClient);
    c.TabStrip1.onClick([this] { TabStrip1_Click(); });
    for (int k = 0; k < 3; ++k) {
        c.VScroll1[std::size_t(k)]->onChange([this, k](int) { VScroll1_Change(k); });
        c.HScroll1[std::size_t(k)]->onChange([this, k](int) { HScroll1_Change(k); });
    }
    for (int i = 0; i < 2; ++i) {
        connect(c.OptionPreview[std::size_t(i)]->get(), &QRadioButton::clicked, this, [this, i] { OptionPreview_Click(i); });
        connect(c.OptionSelection[std::size_t(i)]->get(), &QRadioButton::clicked, this,
                [this, i] { OptionSelection_Click(i); });
    }
}

void FormMain::Form_Load()
{
    FormMainControls& c = *controls_;
    const auto boxes = {&c.PictureSrc, &c.PictureDes, &c.PictureTmp, &c.PicTile1, &c.PicTile2};
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    RunSteps(OnFailure::SkipStep, {
        [&] { shared_.AppFolder = FolderWithSeparator(services_.programFolder.toStdString()); },
        [&] { c.SelectSP.SetVisible(false); },
        [&] { CommonDialog1.CancelError = true; },
        [&] { c.PictureSrc.SetBorderStyle(forms::BorderStyle::None); },
        [&] { c.PictureDes.SetBorderStyle(forms::BorderStyle::None); },
        [&] { c.PictureTmp.SetBorderStyle(forms::BorderStyle::None); },
        [&] {
            for (forms::PictureBox* box : boxes)
                RunStep([box] { box->SetScaleMode(forms::ScaleMode::Pixel); });
        },
        [&] {
            for (forms::PictureBox* box : boxes)
                RunStep([box] { box->SetAutoRedraw(true); });
        },
        [&] {
            for (forms::PictureBox* box : {&c.PictureSrc, &c.PictureDes, &c.PicTile1, &c.PicTile2})
                RunStep([box] { box->SetBackColor(Qt::black); });
        },
        [&] { Dragging = false; },
        [&] { c.SelectSP.Move(0, 0, c.PictureSrc.ScaleWidth(), c.PictureSrc.ScaleHeight()); },
        [&] { c.PicTile1.Move(0, 0, 10, 10); },
        [&] { c.PicTile2.Move(0, 0, 10, 10); },
        [&] {
            for (forms::PictureBox* panel : {&c.PicFrame1, &c.PicFrame2})
                RunSteps(OnFailure::SkipStep, {[&] { panel->SetBackColor(buttonFace); },
                                               [&] { panel->SetBorderStyle(forms::BorderStyle::None); },
                                               [&] { panel->SetWidth(kSidePanelWidth); }});
        },
        [&] { c.PictureO[0]->SetBorderStyle(forms::BorderStyle::None); },
        [&] { c.PictureO[1]->SetBorderStyle(forms::BorderStyle::None); },
        [&] { HideAllPanes(); },
        [&] { TabStrip1_Click(); },
        [&] { OptionSelection_Click(0); },
        [&] { commandBars_->LoadDesignerBars(); },
        [&] { SkinFramework1.AttachToWindow(this); },
        [&] { SkinFramework1.LoadSkin(QString::fromStdString(shared_.AppFolder) + QStringLiteral("skin.cjstyles"), {}); },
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

void FormMain::CommandBars1_Execute(int id)
{
    for (const CommandRoute& route : kCommandRoutes)
        if (route.id == id)
            RunStep([this, &route] { (this->*route.handler)(); });
}

void FormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    dockStatusBar();
    Form_Resize();
    commandBars_->dock(); // the menu bar follows, and its notification lays out last
}

void FormMain::dockStatusBar()
{
    RunStep([this] {
        controls_->StatusBar1.Move(0, Height() - kStatusBarHeight, Width(), kStatusBarHeight);
    });
}

void FormMain::CommandBars1_ResizeClient()
{
    ClientRect client;
    double statusHeight = 0;
    RunSteps(OnFailure::SkipStep, {
        [&] { client = commandBars_->GetClientRect(); },
        [&] { statusHeight = controls_->StatusBar1.Height(); },
        [&] {
            LayoutWorkspace(client.left, client.top, client.right - client.left,
                            client.bottom - client.top - statusHeight, true);
        },
    });
}

void FormMain::Form_Resize()
{
    // The probe box, docked to the top and then to the left of the area the bars
    // leave free, measures that area; the first failing step ends the pass.
    forms::PictureBox& probe = controls_->PicBK;
    const double top = commandBars_->GetClientRect().top;
    RunSteps(OnFailure::EndSequence, {
        [&] { probe.Move(0, top, Width(), probe.Height()); },
        [&] { probe.Move(0, top, probe.Width(), controls_->StatusBar1.Top() - top); },
        [&] { LayoutWorkspace(probe.Left(), probe.Top(), probe.Width(), probe.Height(), false); },
    });
}

void FormMain::LayoutWorkspace(double left, double top, double width, double height, bool placeSidePanels)
{
    FormMainControls& c = *controls_;
    forms::TabStrip& tabs = c.TabStrip1;
    std::vector<std::function<void()>> steps{
        [&] { tabs.Move(left, top, width - 3000, height); },
        [&] { c.PicTab1.Move(tabs.Left() + 50, tabs.Top() + 450, tabs.Width() - 100, tabs.Height() - 520); },
        [&] { c.PicTab2.Move(c.PicTab1.Left(), c.PicTab1.Top(), c.PicTab1.Width(), c.PicTab1.Height()); },
        [&] { c.PicTab3.Move(c.PicTab1.Left(), c.PicTab1.Top(), c.PicTab1.Width(), c.PicTab1.Height()); },
        [&] { c.Shape1.Move(10, 330, c.PicFrame1.Width() - 20, c.Shape1.Height()); },
        [&] { c.Shape2.Move(10, 2550, c.PicFrame1.Width() - 20, c.Shape2.Height()); },
        [&] { c.Shape4.Move(10, 4290, c.PicFrame1.Width() - 20, c.Shape4.Height()); },
        [&] { c.Shape5.Move(10, 5985, c.PicFrame1.Width() - 20, c.Shape5.Height()); },
        [&] { c.Shape3.Move(10, 330, c.PicFrame1.Width() - 20, c.PicFrame1.Height() - 360); },
    };
    forms::PictureBox* panes[] = {&c.PicTab1, &c.PicTab2, &c.PicTab3};
    for (std::size_t k = 0; k < 3; ++k) {
        forms::PictureBox& pane = *panes[k];
        steps.push_back([&, k] {
            c.VScroll1[k]->Move(pane.Width() - kScrollBarThickness, 0, kScrollBarThickness, pane.Height());
        });
        steps.push_back([&, k] {
            c.HScroll1[k]->Move(0, pane.Height() - kScrollBarThickness, pane.Width() - kScrollBarThickness,
                                kScrollBarThickness);
        });
    }
    steps.push_back([&] { UpdateScrollRanges(); });
    if (placeSidePanels) {
        steps.push_back([&] { c.PicFrame1.Move(tabs.Left() + tabs.Width() + 20, top, kSidePanelWidth, tabs.Height()); });
        steps.push_back([&] { c.PicFrame2.Move(c.PicFrame1.Left(), top, kSidePanelWidth, tabs.Height()); });
    }
    // The menu bar's notification, the one caller that places the side panels, skips a
    // failing step; the window's Resize pass ends at it.
    RunSteps(placeSidePanels ? OnFailure::SkipStep : OnFailure::EndSequence, steps);
}

void FormMain::UpdateScrollRanges()
{
    FormMainControls& c = *controls_;
    const std::pair<forms::PictureBox*, forms::PictureBox*> panes[] = {
        {&c.PicTab1, &c.PictureSrc}, {&c.PicTab2, &c.PictureDes}, {&c.PicTab3, &c.PicTile1}};
    // The number of pixels by which the picture overhangs the part of the pane left
    // free by the scroll bars, or 0; a maximum a bar cannot take is not set.
    const auto overhang = [](double paneSize, double pictureSize) {
        const double visible = paneSize - kScrollBarThickness;
        return visible >= pictureSize ? 0.0 : std::nearbyint((pictureSize - visible) / forms::kTwipsPerPixel);
    };
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [pane, picture] = panes[k];
        RunStep([&] { c.HScroll1[k]->SetMax(overhang(pane->Width(), picture->Width())); });
        RunStep([&] { c.VScroll1[k]->SetMax(overhang(pane->Height(), picture->Height())); });
    }
}

std::vector<forms::PictureBox*> FormMain::scrolledPictures(int index)
{
    FormMainControls& c = *controls_;
    switch (index) {
    case 0: return {&c.PictureSrc};
    case 1: return {&c.PictureDes};
    case 2: return {&c.PicTile1, &c.PicTile2}; // both tile boxes share one offset
    default: return {};
    }
}

void FormMain::VScroll1_Change(int index)
{
    const double top = -controls_->VScroll1[std::size_t(index)]->Value() * forms::kTwipsPerPixel;
    for (forms::PictureBox* picture : scrolledPictures(index))
        RunStep([&] { picture->SetTop(top); });
}

void FormMain::HScroll1_Change(int index)
{
    const double left = -controls_->HScroll1[std::size_t(index)]->Value() * forms::kTwipsPerPixel;
    for (forms::PictureBox* picture : scrolledPictures(index))
        RunStep([&] { picture->SetLeft(left); });
}

void FormMain::HideAllPanes()
{
    FormMainControls& c = *controls_;
    RunSteps(OnFailure::EndSequence, {
        [&] { c.PicTab1.SetVisible(false); },
        [&] { c.PicTab2.SetVisible(false); },
        [&] { c.PicTab3.SetVisible(false); },
        [&] { c.PicFrame1.SetVisible(false); },
        [&] { c.PicFrame2.SetVisible(false); },
    });
}

void FormMain::TabStrip1_Click()
{
    FormMainControls& c = *controls_;
    switch (c.TabStrip1.SelectedIndex()) {
    case 1:
        RunSteps(OnFailure::SkipStep, {[&] { HideAllPanes(); }, [&] { c.PicTab1.SetVisible(true); },
                                       [&] { c.PicFrame1.SetVisible(true); }});
        break;
    case 2:
        RunSteps(OnFailure::SkipStep, {[&] { HideAllPanes(); }, [&] { c.PicTab2.SetVisible(true); },
                                       [&] { c.PicFrame1.SetVisible(true); }});
        break;
    case 3:
        RunSteps(OnFailure::SkipStep, {[&] { HideAllPanes(); }, [&] { c.PicTab3.SetVisible(true); },
                                       [&] { c.OptionPreview[1]->get()->setChecked(true); },
                                       [&] { OptionPreview_Click(1); }, [&] { c.PicFrame2.SetVisible(true); }});
        break;
    default: break;
    }
}

void FormMain::OptionPreview_Click(int index)
{
    FormMainControls& c = *controls_;
    if (index != 0 && index != 1)
        return;
    RunSteps(OnFailure::SkipStep, {[&] { c.PicTile1.SetVisible(index == 0); },
                                   [&] { c.PicTile2.SetVisible(index == 1); }});
}

void FormMain::OptionSelection_Click(int index)
{
    FormMainControls& c = *controls_;
    if (index != 0 && index != 1)
        return;
    RunSteps(OnFailure::SkipStep, {
        [&] { c.PictureSrc.SetMousePointer(index == 0 ? forms::MousePointer::Cross : forms::MousePointer::SizeAll); },
        [&] { SelectionMode = index; },
    });
}

void FormMain::M_Quit_Click()
{
    RunStep([this] { close(); });
    services_.endProgram();
}

void FormMain::M_Contents_Click()
{
    RunStep([this] { services_.openHelp(QString::fromStdString(shared_.AppFolder) + QStringLiteral("help.chm")); });
}

void FormMain::M_About_Click()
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

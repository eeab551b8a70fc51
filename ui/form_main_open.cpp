// Bringing a picture in: the Open and Paste commands and the tail they share, which
// shows the new input with the selection covering it on the "Input" tab.
#include "ui/form_main.h"

#include "imageio/open_rules.h"
#include "ui/forms/steps.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace tess {
namespace {

// One local file dropped on the window opens as if chosen in the open dialog; a drop
// of anything else is not taken.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}

} // namespace

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

void FormMain::M_Open_Click()
{
    bool chosen = false;
    RunSteps(OnFailure::SkipStep, {
        [&] { CommonDialog1.Filter = OpenFilter(); },
        [&] { CommonDialog1.Flags = CommonDialog::kHideReadOnly; },
        [&] { CommonDialog1.InitDir = InitialFolder(FirstDialogDone, QString::fromStdString(shared_.AppFolder)); },
        [&] {
            CommonDialog1.ShowOpen(); // a cancel raises, and nothing below runs
            chosen = true;
        },
    });
    if (chosen)
        OpenFile(CommonDialog1.FileName);
}

void FormMain::OpenFile(const QString& name)
{
    if (name.isEmpty() || !IsOrdinaryFile(name))
        return;

    forms::SetMousePointer(this, forms::MousePointer::Hourglass);
    // A file that cannot be decoded changes nothing: the input, its name, the
    // selection and the tabs stay as they were.
    bool decoded = false;
    RunStep([&] { decoded = WPic.LoadFromFile(name); });
    if (!decoded) {
        forms::SetMousePointer(this, forms::MousePointer::Default);
        RunStep([&] {
            services_.message(MessageIcon::Critical, QStringLiteral("Error"),
                              QStringLiteral("Unable to open ") + QFileInfo(name).fileName());
        });
        return;
    }
    shared_.InputName = name.toStdString();
    ShowNewInput();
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
    OpenFile(name);
}

void FormMain::M_Paste_Click()
{
    bool pasted = false;
    RunStep([&] { pasted = WPic.PasteFromClipboard(); });
    if (!pasted)
        return;
    RunSteps(OnFailure::SkipStep, {
        [&] { forms::SetMousePointer(this, forms::MousePointer::Hourglass); },
        [&] { shared_.InputName = "Clipboard"; },
    });
    ShowNewInput();
}

void FormMain::ShowNewInput()
{
    FormMainControls& c = *controls_;
    RunSteps(OnFailure::SkipStep, {
        [&] { c.PictureSrc.SetPicture(WPic.Picture()); },
        [&] { c.PictureSrc.Refresh(); },
        [&] { c.SelectSP.Move(0, 0, c.PictureSrc.ScaleWidth(), c.PictureSrc.ScaleHeight()); },
        [&] { c.SelectSP.SetVisible(true); },
        [&] { UpdateScrollRanges(); },
        [&] {
            if (c.TabStrip1.SelectedIndex() != 1)
                c.TabStrip1.Select(1);
        },
        [&] { forms::SetMousePointer(this, forms::MousePointer::Default); },
    });
}

} // namespace tess

// Taking the texture out: the seven "Save as" commands and Copy. The texture is handed
// to the codec directly, so the user's clipboard stays as it was; only Copy puts the
// texture there.
#include "ui/form_main.h"

#include "common/base_name.h"
#include "imageio/open_rules.h"
#include "ui/forms/steps.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

// The formats a texture is saved in: code (compared exactly), default extension, the
// save dialog's filter, and the codec's encoder with its settings.
struct SaveFormat {
    const char* code;
    const char* extension;
    const char* filter;
    bool (*save)(WebPic& codec, const QString& path);
};

constexpr SaveFormat kSaveFormats[] = {
    {"JPG", ".jpg", "JPG image (*.jpg)|*.jpg", [](WebPic& w, const QString& p) { return w.SaveAsJPG(p, 80, false); }},
    {"BMP", ".bmp", "Bitmap (*.bmp)|*.bmp", [](WebPic& w, const QString& p) { return w.SaveAsBMP(p); }},
    {"PNG", ".png", "PNG image (*.png)|*.png", [](WebPic& w, const QString& p) { return w.SaveAsPNG(p); }},
    {"TGA", ".tga", "TGA image (*.tga)|*.tga", [](WebPic& w, const QString& p) { return w.SaveAsTGA(p, true); }},
    {"TIF", ".tif", "TIF image (*.tif)|*.tif", [](WebPic& w, const QString& p) { return w.SaveAsTIF(p); }},
    {"GIF", ".gif", "GIF image (*.gif)|*.gif", [](WebPic& w, const QString& p) { return w.SaveAsGIF(p, false, 0, 0, 0); }},
    {"EMF", ".emf", "Enhanced Metafile (*.emf)|*.emf", [](WebPic& w, const QString& p) { return w.SaveAsEMF(p); }},
};

const SaveFormat* findFormat(const QString& code)
{
    for (const SaveFormat& format : kSaveFormats)
        if (code == QLatin1String(format.code))
            return &format;
    return nullptr;
}

} // namespace

void FormMain::SaveTexture(const QString& code)
{
    const QImage& texture = controls_->PictureDes.Picture();
    if (texture.isNull()) {
        RunStep([&] {
            services_.message(MessageIcon::Information, QStringLiteral("Error"),
                              QStringLiteral("Please create the texture before you save it"));
        });
        return;
    }
    const SaveFormat* format = nullptr;
    bool chosen = false;
    RunSteps(OnFailure::SkipStep, {
        [&] { WPic.SetPicture(texture); },
        [&] { CommonDialog1.FileName = QString::fromStdString(GetBaseName(shared_.InputName)); },
        [&] { CommonDialog1.Flags = CommonDialog::kOverwritePrompt; },
        [&] { CommonDialog1.InitDir = InitialFolder(FirstDialogDone, QString::fromStdString(shared_.AppFolder)); },
        [&] { format = findFormat(code); },
        [&] {
            if (!format)
                return;
            CommonDialog1.Filter = QLatin1String(format->filter);
            CommonDialog1.DefaultExt = QLatin1String(format->extension);
            CommonDialog1.ShowSave(); // a cancel raises, and nothing is written
            chosen = true;
        },
    });
    if (!chosen)
        return;
    bool saved = false;
    RunStep([&] { saved = format->save(WPic, CommonDialog1.FileName); });
    if (!saved)
        RunStep([&] {
            services_.message(MessageIcon::Critical, QStringLiteral("Error"),
                              QStringLiteral("Unable to save to ") + QLatin1String(format->code));
        });
}

void FormMain::M_Copyto_Click()
{
    const QImage& texture = controls_->PictureDes.Picture();
    if (texture.isNull())
        return;
    // Qt offers the picture to other programs as PNG, BMP and its own image format.
    RunStep([&] { QGuiApplication::clipboard()->setImage(texture); });
}

} // namespace tess

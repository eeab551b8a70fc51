#include "ui/form_flash.h"

#include "ui_form_flash.h"

#include <QGuiApplication>
#include <QScreen>

namespace tess {

FormFlash::FormFlash(ProgramState& shared, std::function<void()> showMain, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::FormFlash>()), shared_(shared), showMain_(std::move(showMain))
{
    ui_->setupUi(this);
    ui_->LabelVer->adjustSize();
    closeTimer.setSingleShot(true);
    connect(&closeTimer, &QTimer::timeout, this, &FormFlash::Unload);
}

FormFlash::~FormFlash() = default;

void FormFlash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    start();
}

void FormFlash::start()
{
    // Topmost comes with the window flags; here the window takes its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    closeTimer.stop();
    closeTimer.setInterval(shared_.splashAsAbout != 0 ? kAboutMilliseconds : kSplashMilliseconds);
    closeTimer.start();
}

void FormFlash::mousePressEvent(QMouseEvent*) { Unload(); }

void FormFlash::Unload() { done(QDialog::Accepted); }

void FormFlash::done(int result)
{
    // Every way of closing ends here: the tick, a click, Escape, the window manager.
    // Closing comes back through here once more (close, then reject), and that call
    // must go through to QDialog; the main window is shown only once.
    const bool first = !unloaded_;
    unloaded_ = true;
    closeTimer.stop();
    QDialog::done(result);
    if (first && shared_.splashAsAbout == 0 && showMain_)
        showMain_();
}

} // namespace tess

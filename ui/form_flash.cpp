#include "ui/form_flash.h"

#include "common/licence.h"
#include "ui_form_flash.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tess {

FormFlash::FormFlash(ProgramState& shared, std::function<void()> showMain, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::FormFlash>()), shared_(shared), showMain_(std::move(showMain))
{
    ui_->setupUi(this);
    ui_->LabelVer->adjustSize();
    ui_->LabelLicence->setText(QString::fromUtf8(kLicenceNotice));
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
    showLicence(shared_.splashAsAbout != 0);
    // Topmost comes with the window flags; here the window takes its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    closeTimer.stop();
    closeTimer.setInterval(shared_.splashAsAbout != 0 ? kAboutMilliseconds : kSplashMilliseconds);
    closeTimer.start();
}

// The strip is as tall as the licence needs at the picture's width, whatever the font;
// the picture above it stays as the splash shows it. The notice's lines stay whole where
// a slightly smaller type lets them, so that its address is not broken; a font too wide
// even then wraps them.
void FormFlash::showLicence(bool shown)
{
    QLabel& licence = *ui_->LabelLicence;
    const QSize picture = ui_->Background->size();
    const int room = picture.width() - 2 * licence.margin();
    const QStringList lines = licence.text().split(QLatin1Char('\n'));
    QFont type = font();
    for (double points = type.pointSizeF(); points >= kSmallestLicencePoints; points -= 0.5) {
        type.setPointSizeF(points);
        const QFontMetrics metrics(type);
        if (std::all_of(lines.begin(), lines.end(),
                        [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; }))
            break;
    }
    licence.setFont(type);
    const int strip = shown ? licence.heightForWidth(picture.width()) : 0;
    licence.setGeometry(0, picture.height(), picture.width(), strip);
    licence.setVisible(shown);
    setFixedSize(picture.width(), picture.height() + strip);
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

#pragma once
// FormFlash: the small borderless picture window that is both the start-up splash and
// the About box. splashAsAbout tells the modes apart: 0 is the splash, which closes
// after 4.5 s and then shows the main window through showMain; otherwise it is the
// About box, which closes after 10 s and does nothing more. A click closes it at once.
// It stays above other windows, out of the taskbar, centred on the screen. The About box
// tells the program's licence in a strip under the picture.
#include "common/program_state.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class FormFlash;
}

namespace tess {

class FormFlash : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSplashMilliseconds = 4500;
    static constexpr int kAboutMilliseconds = 10000;
    // The licence's type may shrink this far to keep its lines whole.
    static constexpr double kSmallestLicencePoints = 7;

    FormFlash(ProgramState& shared, std::function<void()> showMain, QWidget* parent = nullptr);
    ~FormFlash() override;

    QTimer closeTimer;
    void Unload();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void start();
    void showLicence(bool shown);

    std::unique_ptr<Ui::FormFlash> ui_;
    ProgramState& shared_;
    std::function<void()> showMain_;
    bool loaded_ = false;
    bool unloaded_ = false;
};

} // namespace tess

// The main window on a screen shorter than its settings panel: 1600 x 1200 pixels at
// 200 % (the test's offscreen screen, short_screen_screen.json, and QT_SCALE_FACTOR=2),
// 600 pixels of the window's own. The window fits the screen, and the panel scrolls so that every control,
// "Create Texture" the last, can be reached by the wheel, the bar and the keyboard.
#include "form_fixture.h"

#include "ui/form_main.h"
#include "ui/help_window.h"

#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

using namespace tess;
using namespace tess::test;

namespace {

QRect rectIn(QWidget* widget, QWidget* ancestor) { return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()}; }

QScrollBar* panelBar(FormMain& form) { return form.findChild<QScrollBar*>(QStringLiteral("SettingsScroll")); }

// The part of the window the settings panel shows in: below the menu bar, above the
// status bar.
bool inRoom(FormMain& form, QWidget* control)
{
    const QRect rect = rectIn(control, &form);
    return rect.top() >= form.commandBars().menuBar()->geometry().bottom() &&
           rect.bottom() < form.controls().statusBar.widget()->geometry().top();
}

} // namespace

class ShortScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen && screen->devicePixelRatio() == 2 && screen->availableGeometry().height() == 600);
    }

    // The window with room for a window manager's frame: neither its minimum nor its
    // first size is taller than the screen.
    void windowFitsTheScreen()
    {
        Fixture f;
        QVERIFY(f.showActive());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(f.form->minimumHeight() <= screen.height() - 20, qPrintable(QString::number(f.form->minimumHeight())));
        QVERIFY(f.form->height() <= screen.height() - 20);
        QVERIFY(f.form->width() <= screen.width());
    }

    // "Create Texture" lies below the room at first; the focus moving to it, the wheel
    // over the panel and the bar each bring it into the room.
    void createTextureCanBeReached_data()
    {
        QTest::addColumn<QString>("way");
        for (const char* way : {"focus", "wheel", "bar"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void createTextureCanBeReached()
    {
        QFETCH(QString, way);
        Fixture f;
        QVERIFY(f.showActive());
        QCoreApplication::processEvents();
        MainControls& c = f.c();
        QPushButton* create = c.createTexture.get();
        QScrollBar* bar = panelBar(*f.form);
        QVERIFY(bar && bar->isVisible() && bar->maximum() > 0);
        QVERIFY(inRoom(*f.form, c.selectMode.get()));
        QVERIFY(!inRoom(*f.form, create));
        if (way == u"focus") {
            create->setFocus(Qt::TabFocusReason);
        } else if (way == u"wheel") {
            QWidget* panel = c.settingsPanel.widget();
            const QPointF at(5, 5); // on the panel itself, between its frames
            for (int notch = 0; notch < 20; ++notch) {
                QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(panel, &wheel);
            }
        } else {
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        }
        QCoreApplication::processEvents();
        QVERIFY2(inRoom(*f.form, create), qPrintable(QStringLiteral("at %1").arg(rectIn(create, f.form.get()).top())));
        // Scrolled down, the panel's top controls are behind the menu bar, still whole.
        QVERIFY(!inRoom(*f.form, c.selectMode.get()));
        QCOMPARE(c.settingsPanel.widget()->height(),
                 int(std::nearbyint((create->geometry().bottom() + 1) + 30 / forms::kTwipsPerPixel)));
    }

    // The help window too, with room above it for a title bar and below it for a frame.
    void helpWindowFitsTheScreen()
    {
        Fixture f;
        QVERIFY(f.showActive());
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        QWidget* help = f.form->helpWindow();
        QVERIFY(help && help->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect place = help->geometry();
        QVERIFY2(place.top() >= screen.top() + 20 && place.bottom() <= screen.bottom() - 10 &&
                     screen.contains(place),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4").arg(place.width()).arg(place.height()).arg(place.x()).arg(place.y())));
    }

    // A window made tall enough for the panel (maximised on a taller screen) has no bar
    // and the panel in its place; made short again, the bar is back, the panel's top
    // shown.
    void barFollowsTheWindowsHeight()
    {
        Fixture f;
        QVERIFY(f.showActive());
        QScrollBar* bar = panelBar(*f.form);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        const int shortHeight = f.form->height();
        f.form->resize(f.form->width(), 700);
        QCoreApplication::processEvents();
        QVERIFY(!bar->isVisible());
        MainControls& c = f.c();
        QCOMPARE(c.settingsPanel.Top(), c.tabs.Top());
        QCOMPARE(c.settingsPanel.Height(), c.tabs.Height());
        QVERIFY(inRoom(*f.form, c.createTexture.get()) && inRoom(*f.form, c.selectMode.get()));
        f.form->resize(f.form->width(), shortHeight);
        QCoreApplication::processEvents();
        QVERIFY(bar->isVisible() && bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(inRoom(*f.form, c.selectMode.get()) && !inRoom(*f.form, c.createTexture.get()));
    }

    // On the "Preview" tab the settings panel is away, and its bar with it.
    void barGoesWithThePanel()
    {
        Fixture f;
        QVERIFY(f.showActive());
        QScrollBar* bar = panelBar(*f.form);
        QVERIFY(bar->isVisible());
        f.c().tabs.select(int(Pane::Preview));
        QVERIFY(!bar->isVisible());
        f.c().tabs.select(int(Pane::Input));
        QVERIFY(bar->isVisible());
    }
};

QTEST_MAIN(ShortScreenTest)
#include "short_screen_test.moc"

// The splash and About window: its two modes, its timer and its click.
#include "ui/form_flash.h"

#include <QLabel>
#include <QTest>

using namespace tess;

class FormFlashTest : public QObject {
    Q_OBJECT

private slots:
    void design()
    {
        ProgramState shared;
        FormFlash flash(shared, {});
        QCOMPARE(flash.size(), QSize(421, 230));
        QVERIFY(flash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(flash.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(flash.windowTitle(), QStringLiteral("Start..."));
        auto* version = flash.findChild<QLabel*>(QStringLiteral("LabelVer"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("Version 3.1"));
        QCOMPARE(version->pos(), QPoint(26, 157));
        auto* background = flash.findChild<QLabel*>(QStringLiteral("Background"));
        QVERIFY(background);
        QCOMPARE(background->pixmap().size(), QSize(421, 230));
    }

    void modeDecidesTheTimeAndWhatClosingDoes_data()
    {
        QTest::addColumn<float>("splashAsAbout");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<int>("mainShown");
        QTest::newRow("start-up, timer") << 0.0f << 4500 << false << 1;
        QTest::newRow("start-up, click") << 0.0f << 4500 << true << 1;
        QTest::newRow("About, timer") << 1.0f << 10000 << false << 0;
        QTest::newRow("About, click") << 1.0f << 10000 << true << 0;
    }
    void modeDecidesTheTimeAndWhatClosingDoes()
    {
        QFETCH(float, splashAsAbout);
        QFETCH(int, interval);
        QFETCH(bool, byClick);
        QFETCH(int, mainShown);
        ProgramState shared;
        shared.splashAsAbout = splashAsAbout;
        int shown = 0;
        FormFlash flash(shared, [&] { ++shown; });
        flash.show();
        QCOMPARE(flash.closeTimer.interval(), interval);
        QVERIFY(flash.closeTimer.isActive());
        QVERIFY(flash.closeTimer.isSingleShot());
        if (byClick)
            QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(200, 100));
        else
            QMetaObject::invokeMethod(&flash.closeTimer, "timeout"); // the tick, without the wait
        QVERIFY(!flash.isVisible());
        QVERIFY(!flash.closeTimer.isActive());
        QCOMPARE(shown, mainShown);
        flash.Unload(); // whichever comes second finds the window gone
        QCOMPARE(shown, mainShown);
    }
};

QTEST_MAIN(FormFlashTest)
#include "form_flash_test.moc"

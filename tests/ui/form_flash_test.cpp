// The splash and About window: its two modes, its timer and its click.
#include "common/licence.h"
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

    // The About box tells the licence under the picture, whole and in lines that fit; the
    // splash is the picture alone.
    void aboutBoxShowsTheLicence_data()
    {
        QTest::addColumn<float>("splashAsAbout");
        QTest::addColumn<bool>("licence");
        QTest::newRow("start-up") << 0.0f << false;
        QTest::newRow("About") << 1.0f << true;
    }
    void aboutBoxShowsTheLicence()
    {
        QFETCH(float, splashAsAbout);
        QFETCH(bool, licence);
        ProgramState shared;
        shared.splashAsAbout = splashAsAbout;
        FormFlash flash(shared, {});
        flash.show();
        auto* background = flash.findChild<QLabel*>(QStringLiteral("Background"));
        auto* notice = flash.findChild<QLabel*>(QStringLiteral("LabelLicence"));
        QVERIFY(background && notice);
        QCOMPARE(background->geometry(), QRect(0, 0, 421, 230));
        QCOMPARE(notice->isVisible(), licence);
        if (!licence) {
            QCOMPARE(flash.size(), QSize(421, 230));
            return;
        }
        QCOMPARE(notice->text(), QString::fromUtf8(kLicenceNotice));
        QCOMPARE(notice->textFormat(), Qt::PlainText); // "<https://...>" is not a tag
        QCOMPARE(notice->geometry(), QRect(0, 230, 421, flash.height() - 230));
        QVERIFY(flash.height() > 230);
        // Every line is there: the text needs no more room than it has.
        QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());
        const QRect text = notice->contentsRect().adjusted(notice->margin(), notice->margin(), -notice->margin(),
                                                          -notice->margin());
        const QFontMetrics metrics(notice->font());
        QVERIFY(notice->font().pointSizeF() >= FormFlash::kSmallestLicencePoints);
        QVERIFY(metrics.height() * 4 <= text.height());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("<https://www.gnu.org/licenses/>.")) <= text.width());
    }
};

QTEST_MAIN(FormFlashTest)
#include "form_flash_test.moc"

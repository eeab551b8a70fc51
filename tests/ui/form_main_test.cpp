// The main window: load sequence, menu bar and dispatch, layout, scroll ranges, tabs,
// skin, Help and Quit.
#include "form_fixture.h"
#include "ui/form_flash.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tess;
using namespace tess::test;

class FormMainTest : public QObject {
    Q_OBJECT

private slots:
    void loadPreparesTheWindow()
    {
        Fixture f(QStringLiteral("/opt/tessellary"));
        FormMainControls& c = f.c();
        QCOMPARE(f.shared.AppFolder, std::string("/opt/tessellary/"));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Tessellary"));
        QCOMPARE(f.form->Width(), 11880.0);
        QCOMPARE(f.form->Height(), 8130.0);
        QVERIFY(!f.form->windowIcon().isNull());
        QVERIFY(!c.SelectSP.Visible());
        for (forms::PictureBox* box : {&c.PictureSrc, &c.PictureDes, &c.PictureTmp, &c.PicTile1, &c.PicTile2}) {
            QCOMPARE(box->scaleMode(), forms::ScaleMode::Pixel);
            QVERIFY(box->AutoRedraw());
        }
        for (forms::PictureBox* box : {&c.PictureSrc, &c.PictureDes, &c.PicTile1, &c.PicTile2})
            QCOMPARE(box->BackColor(), QColor(Qt::black));
        QCOMPARE(placeOf(c.SelectSP), QRectF(0, 0, c.PictureSrc.ScaleWidth(), c.PictureSrc.ScaleHeight()));
        QCOMPARE(placeOf(c.PicTile1), QRectF(0, 0, 10, 10));
        QCOMPARE(placeOf(c.PicTile2), QRectF(0, 0, 10, 10));
        QCOMPARE(c.PicFrame1.Width(), 2950.0);
        QCOMPARE(c.PicFrame2.Width(), 2950.0);
        QVERIFY(!c.PictureTmp.Visible());
        QVERIFY(!f.form->Dragging);
        QCOMPARE(f.form->SelectionMode, 0);
        QCOMPARE(c.PictureSrc.widget()->cursor().shape(), Qt::CrossCursor);
        // The "Input" tab with the settings panel.
        QCOMPARE(c.TabStrip1.SelectedIndex(), 1);
        QVERIFY(c.PicTab1.Visible() && c.PicFrame1.Visible());
        QVERIFY(!c.PicTab2.Visible() && !c.PicTab3.Visible() && !c.PicFrame2.Visible());
    }

    void settingsStartWithTheirDesignValues()
    {
        Fixture f;
        FormMainControls& c = f.c();
        QCOMPARE(c.TextStrength[0]->get()->text(), QStringLiteral("25"));
        QCOMPARE(c.TextStrength[1]->get()->text(), QStringLiteral("25"));
        QCOMPARE(c.TextW->text(), QStringLiteral("256"));
        QCOMPARE(c.TextH->text(), QStringLiteral("256"));
        QCOMPARE(c.SlideB[0]->get()->value(), 25);
        QVERIFY(c.OptionB[1]->get()->isChecked() && !c.OptionB[0]->get()->isChecked());
        QVERIFY(c.OptionB[2]->get()->isChecked() && !c.OptionB[3]->get()->isChecked());
        QCOMPARE(c.CheckResize->checkState(), Qt::Unchecked);
        QVERIFY(c.CheckResize->isTristate());
        QVERIFY(c.CheckFlash->isChecked());
        QCOMPARE(c.CmdCreate->text(), QStringLiteral("Create Texture"));
        QCOMPARE(c.Label2.Caption(), QStringLiteral(" Vertical seamless settings "));
    }

    void menuBarFollowsTheStoredLayout()
    {
        Fixture f;
        QMenuBar* bar = f.form->CommandBars1().menuBar();
        QVERIFY(bar);
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
        QCOMPARE(menus[0]->data().toInt(), 1020);
        QCOMPARE(menus[1]->data().toInt(), 1033);

        // Each entry: id, caption (with the shown shortcut), or a separator (0).
        const QList<QPair<int, QString>> file = {
            {1021, "&Open\tCtrl+O"}, {0, {}}, {1022, "P&aste from Clipboard\tCtrl+V"},
            {1023, "&Copy Texture to Clipboard\tCtrl+C"}, {0, {}}, {1024, "Save as &JPG"},
            {1025, "Save as &BMP"}, {1026, "Save as &PNG"}, {1027, "Save as &TGA"}, {1028, "Save as T&IF"},
            {1029, "Save as &GIF"}, {1030, "Save as &EMF"}, {0, {}}, {1031, "&Quit"}};
        const QList<QPair<int, QString>> help = {{1034, "&Contents"}, {1035, "&About"}};
        for (const auto& [menuAction, expected] : {std::pair{menus[0], file}, std::pair{menus[1], help}}) {
            const QList<QAction*> items = menuAction->menu()->actions();
            QCOMPARE(items.size(), expected.size());
            for (int i = 0; i < items.size(); ++i) {
                QCOMPARE(items[i]->isSeparator(), expected[i].first == 0);
                if (expected[i].first == 0)
                    continue;
                QCOMPARE(items[i]->data().toInt(), expected[i].first);
                QCOMPARE(items[i]->text(), expected[i].second);
                QCOMPARE(items[i]->statusTip(), CommandBars::description(expected[i].second.section('\t', 0, 0)));
                QVERIFY(items[i]->isEnabled());
            }
        }
        QCOMPARE(f.form->CommandBars1().action(1022)->objectName(), QStringLiteral("ID_PASTEFROMCLIPBOARD"));
        QCOMPARE(f.form->CommandBars1().action(1028)->statusTip(), QStringLiteral("Save as TIF"));
    }

    void dispatchRunsTheHandlerOfTheId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("ended");
        QTest::addColumn<int>("helpOpened");
        QTest::newRow("Quit") << 1031 << 1 << 0;
        QTest::newRow("Contents") << 1034 << 0 << 1;
        QTest::newRow("Open does nothing yet") << 1021 << 0 << 0;
        QTest::newRow("File itself") << 1020 << 0 << 0;
        QTest::newRow("Help itself") << 1033 << 0 << 0;
        QTest::newRow("no such id") << 1032 << 0 << 0;
        QTest::newRow("zero") << 0 << 0 << 0;
    }
    void dispatchRunsTheHandlerOfTheId()
    {
        QFETCH(int, id);
        QFETCH(int, ended);
        QFETCH(int, helpOpened);
        Fixture f(QStringLiteral("/opt/tessellary"));
        f.form->show();
        f.form->CommandBars1_Execute(id);
        QCOMPARE(f.programEnded, ended);
        QCOMPARE(f.helpOpened.size(), helpOpened);
        if (helpOpened)
            QCOMPARE(f.helpOpened[0], QStringLiteral("/opt/tessellary/help.chm"));
        QCOMPARE(f.form->isVisible(), ended == 0); // Quit unloads the window first
    }

    void menuItemsAndAcceleratorsReachTheDispatch()
    {
        Fixture f;
        QVERIFY(f.showActive());
        f.form->setFocus();
        QSignalSpy executed(&f.form->CommandBars1(), &CommandBars::Execute);

        f.form->CommandBars1().action(1026)->trigger();
        QTest::keyClick(f.form.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        QList<int> ids;
        for (const QList<QVariant>& call : executed)
            ids << call[0].toInt();
        QCOMPARE(ids, (QList<int>{1026, 1021, 1022, 1023, 1034}));
        QCOMPARE(f.helpOpened.size(), 1); // F1 ran Contents
    }

    void layoutFollowsTheStepTable()
    {
        Fixture f;
        FormMainControls& c = f.c();
        // Twice, so that the shapes see the side panel as this pass leaves it.
        f.form->LayoutWorkspace(0, 300, 11880, 7455, true);
        f.form->LayoutWorkspace(0, 300, 11880, 7455, true);

        QCOMPARE(placeOf(c.TabStrip1), QRectF(0, 300, 8880, 7455));
        for (forms::PictureBox* pane : {&c.PicTab1, &c.PicTab2, &c.PicTab3})
            QCOMPARE(placeOf(*pane), QRectF(50, 750, 8780, 6935));
        QCOMPARE(placeOf(c.Shape1), QRectF(10, 330, 2930, 1950));
        QCOMPARE(placeOf(c.Shape2), QRectF(10, 2550, 2930, 1500));
        QCOMPARE(placeOf(c.Shape4), QRectF(10, 4290, 2930, 1485));
        QCOMPARE(placeOf(c.Shape5), QRectF(10, 5985, 2930, 750));
        QCOMPARE(placeOf(c.Shape3), QRectF(10, 330, 2930, 7095));
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(placeOf(*c.VScroll1[k]), QRectF(8530, 0, 250, 6935));
            QCOMPARE(placeOf(*c.HScroll1[k]), QRectF(0, 6685, 8530, 250));
        }
        QCOMPARE(placeOf(c.PicFrame1), QRectF(8900, 300, 2950, 7455));
        QCOMPARE(placeOf(c.PicFrame2), QRectF(8900, 300, 2950, 7455));
    }

    void narrowClientAreaSkipsTheTabStrip()
    {
        Fixture f;
        FormMainControls& c = f.c();
        f.form->LayoutWorkspace(0, 300, 11880, 7455, true);

        // The menu bar's path: only the tab strip's move is refused; the rest is laid
        // out from where the tab strip still is, side panels included.
        f.form->LayoutWorkspace(0, 100, 2999, 5000, true);
        QCOMPARE(placeOf(c.TabStrip1), QRectF(0, 300, 8880, 7455));
        QCOMPARE(placeOf(c.PicTab1), QRectF(50, 750, 8780, 6935));
        QCOMPARE(placeOf(c.PicFrame1), QRectF(8900, 100, 2950, 7455));

        // The Resize path ends at the first failure: nothing moves.
        c.PicTab1.Move(1, 2, 3, 4);
        f.form->LayoutWorkspace(0, 200, 2000, 5000, false);
        QCOMPARE(placeOf(c.PicTab1), QRectF(1, 2, 3, 4));
        QCOMPARE(placeOf(c.PicFrame1), QRectF(8900, 100, 2950, 7455));
    }

    void resizingTheWindowLaysOutTheFreeArea()
    {
        Fixture f;
        FormMainControls& c = f.c();
        f.form->show();
        f.form->resize(1000, 700);
        QVERIFY(QTest::qWaitFor([&] { return f.form->width() == 1000; }));
        const double top = f.form->CommandBars1().menuBar()->height() * 15.0;
        QVERIFY(top > 0);
        QCOMPARE(placeOf(c.StatusBar1), QRectF(0, 700 * 15 - 375, 15000, 375));
        QCOMPARE(placeOf(c.TabStrip1), QRectF(0, top, 15000 - 3000, 700 * 15 - 375 - top));
        QCOMPARE(c.PicFrame1.Left(), 12020.0);
        QCOMPARE(c.PicFrame1.Height(), c.TabStrip1.Height());
        QCOMPARE(placeOf(c.PicBK), QRectF(0, top, 15000, 700 * 15 - 375 - top));
    }

    void scrollMaximumIsThePicturesOverhang_data()
    {
        QTest::addColumn<double>("paneWidth");
        QTest::addColumn<int>("maximum");
        QTest::newRow("317-pixel pane shows all") << 4755.0 << 0;
        QTest::newRow("316-pixel pane: 10 twips over") << 4740.0 << 1;
        QTest::newRow("200-pixel pane") << 3000.0 << 117;
    }
    void scrollMaximumIsThePicturesOverhang()
    {
        QFETCH(double, paneWidth);
        QFETCH(int, maximum);
        Fixture f;
        FormMainControls& c = f.c();
        c.PictureSrc.SetPicture(picture(300, 10));
        c.PicTab1.Move(0, 0, paneWidth, 3000);
        f.form->UpdateScrollRanges();
        QCOMPARE(c.HScroll1[0]->Max(), maximum);
        QCOMPARE(c.VScroll1[0]->Max(), 0);
    }

    void scrollMaximumTooLargeIsNotSet()
    {
        Fixture f;
        FormMainControls& c = f.c();
        c.PicTab1.Move(0, 0, 3000, 3000);
        c.PictureSrc.SetPicture(picture(1000, 1000));
        f.form->UpdateScrollRanges();
        QCOMPARE(c.HScroll1[0]->Max(), 817);
        c.PictureSrc.SetPicture(picture(40000, 400));
        f.form->UpdateScrollRanges();
        QCOMPARE(c.HScroll1[0]->Max(), 817); // a maximum above 32767 keeps the old one
        QCOMPARE(c.VScroll1[0]->Max(), 217); // the other bars are still set
    }

    void scrollPositionMovesThePicture()
    {
        Fixture f;
        FormMainControls& c = f.c();
        c.PicTab1.Move(0, 0, 3000, 3000);
        c.PictureSrc.SetPicture(picture(1000, 4000));
        f.form->UpdateScrollRanges();
        c.VScroll1[0]->SetValue(3000);
        QCOMPARE(c.PictureSrc.Top(), -45000.0);

        c.HScroll1[0]->SetValue(800);
        QCOMPARE(c.PictureSrc.Left(), -12000.0);
        c.PicTab1.Move(0, 0, 13000, 3000); // wider: the overhang shrinks to 150 pixels
        f.form->UpdateScrollRanges();
        QCOMPARE(c.HScroll1[0]->Value(), 150);
        QCOMPARE(c.PictureSrc.Left(), -2250.0);

        // The preview pane moves both tile boxes together.
        c.PicTile1.Move(0, 0, 3000, 3000);
        c.PicTile2.Move(0, 0, 3000, 3000);
        c.PicTab3.Move(0, 0, 1000, 1000);
        f.form->UpdateScrollRanges();
        c.HScroll1[2]->SetValue(5);
        QCOMPARE(c.PicTile1.Left(), -75.0);
        QCOMPARE(c.PicTile2.Left(), -75.0);
    }

    void previewTabStartsOnSeamless()
    {
        Fixture f;
        FormMainControls& c = f.c();
        c.TabStrip1.Select(3);
        QVERIFY(c.PicTab3.Visible() && c.PicFrame2.Visible());
        QVERIFY(!c.PicTab1.Visible() && !c.PicFrame1.Visible());
        QVERIFY(c.PicTile2.Visible() && !c.PicTile1.Visible());

        c.OptionPreview[0]->get()->click(); // "Original"
        QVERIFY(c.PicTile1.Visible() && !c.PicTile2.Visible());

        c.TabStrip1.Select(1);
        QVERIFY(c.PicTab1.Visible() && c.PicFrame1.Visible() && !c.PicTab3.Visible() && !c.PicFrame2.Visible());
        c.TabStrip1.Select(3);
        QVERIFY(c.OptionPreview[1]->get()->isChecked());
        QVERIFY(c.PicTile2.Visible() && !c.PicTile1.Visible());

        c.TabStrip1.Select(2);
        QVERIFY(c.PicTab2.Visible() && c.PicFrame1.Visible() && !c.PicTab3.Visible());
    }

    void selectionModeSetsThePointer()
    {
        Fixture f;
        f.c().OptionSelection[1]->get()->click();
        QCOMPARE(f.form->SelectionMode, 1);
        QCOMPARE(f.c().PictureSrc.widget()->cursor().shape(), Qt::SizeAllCursor);
        f.form->OptionSelection_Click(7);
        QCOMPARE(f.form->SelectionMode, 1); // other indices change nothing
    }

    void skinIsAStyleSheetBesideTheProgram_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("skinned");
        QTest::newRow("present") << "file" << true;
        QTest::newRow("missing") << "none" << false;
        QTest::newRow("unreadable") << "folder" << false;
    }
    void skinIsAStyleSheetBesideTheProgram()
    {
        QFETCH(QString, kind);
        QFETCH(bool, skinned);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("skin.cjstyles"));
        const QByteArray sheet = "QPushButton { color: #123456; }";
        if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sheet);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        }
        Fixture f(folder.path());
        QCOMPARE(f.form->styleSheet(), skinned ? QString::fromUtf8(sheet) : QString());
        QVERIFY(f.form->CommandBars1().menuBar()); // the load went on after the skin
    }

    void aboutIsModalAndLeavesTheWindowUnchanged()
    {
        Fixture f;
        FormMainControls& c = f.c();
        f.form->show();
        const QRectF tabsBefore = placeOf(c.TabStrip1);
        bool seen = false;
        // Later than the showing of the box, which handles pending events before the
        // box's own event loop runs.
        QTimer::singleShot(50, [&] {
            auto* about = qobject_cast<FormFlash*>(QApplication::activeModalWidget());
            QVERIFY(about);
            seen = true;
            QCOMPARE(about->Timer1.interval(), FormFlash::kAboutMilliseconds);
            QVERIFY(about->Timer1.isActive());
            QCOMPARE(f.shared.SplashAsAbout, 1.0f);
            QTest::mouseClick(about, Qt::LeftButton);
        });
        f.form->CommandBars1_Execute(1035);
        QVERIFY(seen);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(f.shared.SplashAsAbout, 1.0f);
        QCOMPARE(placeOf(c.TabStrip1), tabsBefore);
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.programEnded, 0);
    }
};

QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"

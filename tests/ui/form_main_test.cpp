// The main window: load sequence, menu bar and dispatch, layout, scroll ranges, tabs,
// skin, Help and Quit.
#include "form_fixture.h"
#include "ui/form_flash.h"
#include "ui/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>

using namespace tess;
using namespace tess::test;

// Drives the main window through a Fixture, which holds the form, its controls and the shared
// state. Test slots build their own Fixture, so moved panes, chosen tabs and shown windows do not
// carry over from one test to the next. Places are written in twips, 15 to a pixel. Most checks
// call the form's methods or emit a command directly, then read the controls back; those that
// depend on shown windows, key presses or pending events show the form first. A slot ending in
// _data supplies the rows for the slot of the same name.
class FormMainTest : public QObject {
    Q_OBJECT

private slots:
    void loadPreparesTheWindow()
    {
        Fixture f(QStringLiteral("/opt/tessellary"));
        MainControls& c = f.c();
        // The fixture is given the folder without a closing slash; the shared folder must end in
        // one, so that a file name can be appended directly.
        QCOMPARE(f.shared.appFolder, std::string("/opt/tessellary/"));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Tessellary"));
        // Pixels times 15 give twips: 792 pixels are 11880 twips, and 645 pixels are 9675.
        QCOMPARE(f.form->width() * 15.0, 11880.0);
        QCOMPARE(f.form->height() * 15.0, 9675.0); // the design's 8130, and the framed "Method:" group with even light and the fit to a pattern
        QVERIFY(!f.form->windowIcon().isNull());
        // The windows it opens show it too: a message box (as "Unable to open" is) has it.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Unable to open x"),
                        QMessageBox::Ok, f.form.get());
        // Equal cache keys mean that both icons share the same data, so the box has taken its
        // parent's icon and not one that merely looks alike.
        QCOMPARE(box.windowIcon().cacheKey(), f.form->windowIcon().cacheKey());
        QVERIFY(!c.selectionOutline.Visible());
        // Pixel scale makes coordinates inside these boxes count picture pixels, while their own
        // places stay in the units of their container.
        for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.workPicture, &c.originalTiles, &c.seamlessTiles}) {
            QCOMPARE(box->scaleMode(), forms::ScaleMode::Pixel);
        }
        for (forms::PictureBox* box : {&c.inputPicture, &c.texturePicture, &c.originalTiles, &c.seamlessTiles})
            QCOMPARE(box->BackColor(), QColor(Qt::black));
        // The outline starts out covering the whole input picture, though it is hidden; its size
        // is in the picture's own scale units, hence ScaleWidth and not Width.
        QCOMPARE(placeOf(c.selectionOutline), QRectF(0, 0, c.inputPicture.ScaleWidth(), c.inputPicture.ScaleHeight()));
        QCOMPARE(placeOf(c.originalTiles), QRectF(0, 0, 10, 10));
        QCOMPARE(placeOf(c.seamlessTiles), QRectF(0, 0, 10, 10));
        QCOMPARE(c.settingsPanel.Width(), 2950.0);
        QCOMPARE(c.previewPanel.Width(), 2950.0);
        QVERIFY(!c.workPicture.Visible());
        QCOMPARE(c.inputPicture.widget()->cursor().shape(), Qt::CrossCursor);
        // The "Input" tab with the settings panel.
        QCOMPARE(c.tabs.selectedIndex(), 0);
        // The settings panel belongs to the input and output tabs, the preview panel to the
        // preview tab, so exactly one of the two side panels is visible.
        QVERIFY(c.inputPane.Visible() && c.settingsPanel.Visible());
        QVERIFY(!c.outputPane.Visible() && !c.previewPane.Visible() && !c.previewPanel.Visible());
    }

    void settingsStartWithTheirDesignValues()
    {
        Fixture f;
        MainControls& c = f.c();
        QCOMPARE(c.verticalStrengthText.get()->text(), QStringLiteral("25"));
        QCOMPARE(c.horizontalStrengthText.get()->text(), QStringLiteral("25"));
        QCOMPARE(c.outputWidth->text(), QStringLiteral("256"));
        QCOMPARE(c.outputHeight->text(), QStringLiteral("256"));
        // The slider and its text box hold the same setting, so both must start at 25.
        QCOMPARE(c.verticalStrength.get()->value(), 25);
        QVERIFY(c.bottomEdge.get()->isChecked() && !c.topEdge.get()->isChecked());
        QVERIFY(c.rightEdge.get()->isChecked() && !c.leftEdge.get()->isChecked());
        QCOMPARE(c.resize->checkState(), Qt::Unchecked);
        // The box can show a third, partial state, so its start is compared as a check state, not
        // as a yes or no.
        QVERIFY(c.resize->isTristate());
        QVERIFY(c.flashSelection->isChecked());
        QCOMPARE(c.createTexture->text(), QStringLiteral("Create Texture"));
        // The spaces at both ends belong to the caption and are compared too.
        QCOMPARE(c.verticalCaption.Caption(), QStringLiteral(" Vertical seamless settings "));
    }

    void menuBarFollowsTheStoredLayout()
    {
        Fixture f;
        QMenuBar* bar = f.form->commandBars().menuBar();
        QVERIFY(bar);
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
        const CommandBars& bars = f.form->commandBars();
        // The menus themselves are found by command as well, and must be the very actions on the
        // bar, not copies with the same text.
        QCOMPARE(menus[0], bars.action(Command::FileMenu));
        QCOMPARE(menus[1], bars.action(Command::HelpMenu));

        // Each entry: command, the format of a Save, caption (with the shown shortcut),
        // or a separator (no caption).
        struct Item {
            Command command;
            const char* code;
            QString caption;
        };
        // An empty pair of braces leaves the caption empty, which marks a separator. The Save
        // entries share one command and differ in their format code, so the code is needed to tell
        // them apart.
        const QList<Item> file = {
            {Command::Open, nullptr, "&Open\tCtrl+O"},
            {Command::AddMap, nullptr, "A&dd Map…"},
            {},
            {Command::PasteFromClipboard, nullptr, "P&aste from Clipboard\tCtrl+V"},
            {Command::CopyTextureToClipboard, nullptr, "&Copy Texture to Clipboard\tCtrl+C"},
            {},
            {Command::SaveTexture, "JPG", "Save as &JPG"},
            {Command::SaveTexture, "BMP", "Save as &BMP"},
            {Command::SaveTexture, "PNG", "Save as &PNG"},
            {Command::SaveTexture, "TGA", "Save as &TGA"},
            {Command::SaveTexture, "TIF", "Save as T&IF"},
            {Command::SaveTexture, "GIF", "Save as &GIF"},
            {Command::SaveTexture, "EMF", "Save as &EMF"},
            {Command::SaveTexture, "WEBP", "Save as &WebP"},
            {Command::SaveTexture, "EXR", "Save as E&XR"},
            {Command::SaveTexture, "JXL", "Save as JX&L"},
            {Command::SaveTexture, "AVIF", "Save as A&VIF"},
            {},
            {Command::Quit, nullptr, "&Quit"}};
        const QList<Item> help = {{Command::ShowContents, nullptr, "&Contents\tF1"},
                                  {Command::ShowAbout, nullptr, "&About"}};
        for (const auto& [menuAction, expected] : {std::pair{menus[0], file}, std::pair{menus[1], help}}) {
            const QList<QAction*> items = menuAction->menu()->actions();
            // A failed QCOMPARE returns from the test, so a menu of another length never reaches
            // the loop, where expected[i] would run past its end.
            QCOMPARE(items.size(), expected.size());
            for (int i = 0; i < items.size(); ++i) {
                QCOMPARE(items[i]->isSeparator(), expected[i].caption.isEmpty());
                if (expected[i].caption.isEmpty())
                    continue;
                // The lookup takes both command and format. Entries other than Save pass a null
                // format, and the pointer found here serves as the key for the action.
                const SaveFormat* format = expected[i].code ? FindSaveFormat(QString::fromLatin1(expected[i].code)) : nullptr;
                QCOMPARE(items[i], bars.action(expected[i].command, format));
                QCOMPARE(items[i]->text(), expected[i].caption);
                // The status tip comes from the caption alone: "&Open\tCtrl+O" is cut at the tab
                // to "&Open" before description() gets it.
                QCOMPARE(items[i]->statusTip(), CommandBars::description(expected[i].caption.section('\t', 0, 0)));
                QVERIFY(items[i]->isEnabled());
            }
        }
        QCOMPARE(bars.action(Command::PasteFromClipboard)->objectName(), QStringLiteral("ID_PASTEFROMCLIPBOARD"));
        // Shows the result of description() in full: the caption "Save as T&IF" loses its
        // ampersand.
        QCOMPARE(bars.action(Command::SaveTexture, FindSaveFormat(u"TIF"))->statusTip(), QStringLiteral("Save as TIF"));
        QCOMPARE(bars.action(Command::SaveTexture), nullptr); // a Save stands for its format
    }

    // The ids the stored layout gives and the commands the program knows are the same
    // set: no entry the window cannot run, no command without its entry.
    void everyCommandHasItsEntryInTheLayout()
    {
        Fixture f; // the layout is compiled into the program, and registered with it
        QFile file(QStringLiteral(":/ui/command_bar.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject layout = QJsonDocument::fromJson(file.readAll()).object();
        std::set<int> entries, accelerators;
        for (const QJsonValue menu : layout[QStringLiteral("menus")].toArray()) {
            // insert() reports false in second when the id is already there. An entry without an
            // id reads as 0, so two of those would fail as duplicates as well. Since an id may
            // occur once, the eleven Save items of the File menu cannot be eleven entries with the
            // same id.
            QVERIFY(entries.insert(menu[QStringLiteral("id")].toInt()).second);
            for (const QJsonValue item : menu[QStringLiteral("items")].toArray())
                QVERIFY2(entries.insert(item[QStringLiteral("id")].toInt()).second, "an id given twice");
        }
        // Repeats are allowed here, because two key combinations may run the same command.
        for (const QJsonValue accelerator : layout[QStringLiteral("accelerators")].toArray())
            accelerators.insert(accelerator[QStringLiteral("id")].toInt());

        // The enum's keys are read through Qt's meta-object system, so a newly added command joins
        // this check without a change to the test.
        const QMetaEnum commands = QMetaEnum::fromType<Command>();
        std::set<int> known;
        for (int i = 0; i < commands.keyCount(); ++i)
            known.insert(commands.value(i));
        // Equality checks both directions at once: an entry unknown to the enum and an enumerator
        // without an entry both fail.
        QCOMPARE(entries, known);
        // std::includes needs both ranges sorted, which std::set gives. An accelerator whose id
        // has no menu entry fails here.
        QVERIFY(std::includes(entries.begin(), entries.end(), accelerators.begin(), accelerators.end()));
    }

    void dispatchRunsTheHandlerOfTheId_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("ended");
        QTest::addColumn<bool>("helpShown");
        // Quit is the one row that ends the program; ended counts how often that happened, so
        // ending twice would fail as well.
        QTest::newRow("Quit") << Command::Quit << 1 << false;
        QTest::newRow("Contents") << Command::ShowContents << 0 << true;
        QTest::newRow("Open, cancelled") << Command::Open << 0 << false;
        // The two menus have ids of their own, so they can arrive at the dispatch like any
        // command; they must run nothing.
        QTest::newRow("File itself") << Command::FileMenu << 0 << false;
        QTest::newRow("Help itself") << Command::HelpMenu << 0 << false;
        QTest::newRow("Save with no format") << Command::SaveTexture << 0 << false;
        // The cast makes a value that is not among the commands; the dispatch must ignore it
        // without ending the program or opening Help.
        QTest::newRow("no such id") << Command(1032) << 0 << false;
        QTest::newRow("zero") << Command(0) << 0 << false;
    }
    void dispatchRunsTheHandlerOfTheId()
    {
        QFETCH(Command, command);
        QFETCH(int, ended);
        QFETCH(bool, helpShown);
        Fixture f(QStringLiteral("/opt/tessellary"));
        f.form->show();
        // The signal is emitted directly, without menu or keyboard and without a format, so this
        // tests the dispatch alone.
        emit f.form->commandBars().Execute(command);
        QCOMPARE(f.programEnded, ended);
        // The help window may not exist yet, so the pointer is tested before its visibility; a
        // missing window counts as not shown.
        QCOMPARE(f.form->helpWindow() && f.form->helpWindow()->isVisible(), helpShown);
        QCOMPARE(f.form->isVisible(), ended == 0); // Quit unloads the window first
    }

    void menuItemsAndAcceleratorsReachTheDispatch()
    {
        Fixture f;
        // Shortcuts reach a window only while it is active, so the key presses below depend on
        // this step.
        QVERIFY(f.showActive());
        f.form->setFocus();
        // The spy is attached before the first trigger and records the signals in order, with both
        // arguments: the command and the format.
        QSignalSpy executed(&f.form->commandBars(), &CommandBars::Execute);

        // A Save has no shortcut in the menu, so its action is triggered directly; the others go
        // through the keyboard.
        f.form->commandBars().action(Command::SaveTexture, FindSaveFormat(u"PNG"))->trigger();
        QTest::keyClick(f.form.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        QList<Command> commands;
        for (const QList<QVariant>& call : executed)
            commands << call[0].value<Command>();
        QCOMPARE(commands, (QList<Command>{Command::SaveTexture, Command::Open, Command::PasteFromClipboard,
                                           Command::CopyTextureToClipboard, Command::ShowContents}));
        // Compared as a pointer: the signal must carry the same format object that the lookup
        // returns, not an equal copy.
        QCOMPARE(executed[0][1].value<const SaveFormat*>(), FindSaveFormat(u"PNG")); // the format itself
        // Starts at 1 because call 0 is the Save; the four commands from the keyboard carry no
        // format.
        for (int i = 1; i < executed.size(); ++i)
            QCOMPARE(executed[i][1].value<const SaveFormat*>(), nullptr);
        QVERIFY(f.form->helpWindow() && f.form->helpWindow()->isVisible()); // F1 ran Contents
    }

    void layoutFollowsTheStepTable()
    {
        Fixture f;
        MainControls& c = f.c();
        // Twice, so that the shapes see the side panel as this pass leaves it.
        f.form->layoutWorkspace(0, 300, 11880, 7455, true);
        // The arguments are left, top, width, height and whether to place the side panels.
        f.form->layoutWorkspace(0, 300, 11880, 7455, true);

        // The tab strip leaves 3000 twips at the right for the side panel: 11880 - 3000 = 8880.
        QCOMPARE(placeOf(c.tabs), QRectF(0, 300, 8880, 7455));
        // The three panes share one place, inside the tab strip: 50 in from its left, 300 + 450 =
        // 750 from the top, 8880 - 100 = 8780 wide and 7455 - 520 = 6935 high.
        for (forms::PictureBox* pane : {&c.inputPane, &c.outputPane, &c.previewPane})
            QCOMPARE(placeOf(*pane), QRectF(50, 750, 8780, 6935));
        // The frames end 30 twips short of the window's right edge, as they start 30 right of the tab strip.
        QCOMPARE(placeOf(c.selectionFrame), QRectF(10, 330, 2940, 1950));
        // The frames' places count from the side panel's corner, not the window's. With a width of
        // 2940 from 10 they end at 2950, the panel's full width.
        QCOMPARE(placeOf(c.verticalFrame), QRectF(10, 2550, 2940, 1500));
        QCOMPARE(placeOf(c.horizontalFrame), QRectF(10, 4290, 2940, 1485));
        QCOMPARE(placeOf(c.methodFrame), QRectF(10, 5925, 2940, 1470)); // round "Method:" and even light
        QCOMPARE(placeOf(c.outputSizeFrame), QRectF(10, 7635, 2940, 750));
        QCOMPARE(placeOf(c.previewFrame), QRectF(10, 330, 2940, 7095));
        // One pair of bars for each pane, in the pane's own coordinates. The vertical bar takes
        // the full height at 8780 - 250 = 8530; the horizontal one stops there, so the two do not
        // overlap in the corner.
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(placeOf(c.verticalScroll[k]), QRectF(8530, 0, 250, 6935));
            QCOMPARE(placeOf(c.horizontalScroll[k]), QRectF(0, 6685, 8530, 250));
        }
        // The panel starts 20 twips right of the tab strip, at 8880 + 20, and takes over its top
        // and height.
        QCOMPARE(placeOf(c.settingsPanel), QRectF(8900, 300, 2950, 7455));
        QCOMPARE(placeOf(c.previewPanel), QRectF(8900, 300, 2950, 7455));
    }

    void narrowClientAreaSkipsTheTabStrip()
    {
        Fixture f;
        MainControls& c = f.c();
        // A successful pass first, so that the refused moves below have a known place to keep.
        f.form->layoutWorkspace(0, 300, 11880, 7455, true);

        // The menu bar's path: only the tab strip's move is refused; the rest is laid
        // out from where the tab strip still is, side panels included.
        f.form->layoutWorkspace(0, 100, 2999, 5000, true);
        // A width of 2999 would leave 2999 - 3000 = -1 twip for the tab strip, and a negative size
        // is refused, so it keeps its old place as a whole.
        QCOMPARE(placeOf(c.tabs), QRectF(0, 300, 8880, 7455));
        QCOMPARE(placeOf(c.inputPane), QRectF(50, 750, 8780, 6935));
        // The top is the new 100, but the left 8900 and the height 7455 come from the tab strip
        // that did not move; the requested height of 5000 does not appear.
        QCOMPARE(placeOf(c.settingsPanel), QRectF(8900, 100, 2950, 7455));

        // The Resize path ends at the first failure: nothing moves.
        c.inputPane.Move(1, 2, 3, 4);
        f.form->layoutWorkspace(0, 200, 2000, 5000, false);
        QCOMPARE(placeOf(c.inputPane), QRectF(1, 2, 3, 4));
        QCOMPARE(placeOf(c.settingsPanel), QRectF(8900, 100, 2950, 7455));
    }

    // A step refused midway: the menu bar's path goes on from the tab strip as it now
    // stands, the Resize path stops there and leaves the later panes where they were.
    void refusedPaneEndsOnlyTheResizePass_data()
    {
        QTest::addColumn<bool>("placeSidePanels");
        QTest::addColumn<QRectF>("outputPane");
        // The expected place is the one the input pane keeps from the first pass, not one worked
        // out from the strip's new top of 200.
        QTest::newRow("menu bar") << true << QRectF(50, 750, 8780, 6935);
        QTest::newRow("resize") << false << QRectF(1, 2, 3, 4);
    }
    void refusedPaneEndsOnlyTheResizePass()
    {
        QFETCH(bool, placeSidePanels);
        QFETCH(QRectF, outputPane);
        Fixture f;
        MainControls& c = f.c();
        f.form->layoutWorkspace(0, 300, 11880, 7455, true);
        c.outputPane.Move(1, 2, 3, 4);
        // The strip itself accepts a height of 500; the input pane inside it would need 500 - 520
        // = -20, and is the first step refused.
        f.form->layoutWorkspace(0, 200, 11880, 500, placeSidePanels); // the pane would be 20 twips short
        QCOMPARE(placeOf(c.tabs), QRectF(0, 200, 8880, 500));
        QCOMPARE(placeOf(c.inputPane), QRectF(50, 750, 8780, 6935));
        QCOMPARE(placeOf(c.outputPane), outputPane);
    }

    void resizingTheWindowLaysOutTheFreeArea()
    {
        Fixture f;
        MainControls& c = f.c();
        f.form->show();
        f.form->resize(1000, 700);
        // The new size may arrive only with a later event, so the test keeps handling events until
        // it has.
        QVERIFY(QTest::qWaitFor([&] { return f.form->width() == 1000; }));
        // The height of the menu bar depends on style and font, so it is measured and the expected
        // places are built from it.
        const double top = f.form->commandBars().menuBar()->height() * 15.0;
        QVERIFY(top > 0);
        QCOMPARE(placeOf(c.statusBar), QRectF(0, 700 * 15 - 375, 15000, 375));
        // The strip fills what the menu bar and the 375-twip status bar leave: 10500 - 375 - top
        // high, and 15000 - 3000 = 12000 wide.
        QCOMPARE(placeOf(c.tabs), QRectF(0, top, 15000 - 3000, 700 * 15 - 375 - top));
        QCOMPARE(c.settingsPanel.Left(), 12020.0);
        QCOMPARE(c.settingsPanel.Height(), c.tabs.Height());
        QCOMPARE(placeOf(c.probe), QRectF(0, top, 15000, 700 * 15 - 375 - top));
    }

    void scrollMaximumIsThePicturesOverhang_data()
    {
        QTest::addColumn<double>("paneWidth");
        QTest::addColumn<int>("maximum");
        // The pane must hold the picture and a 250-twip scroll bar: 300 * 15 + 250 = 4750, which
        // fits into 4755, so nothing is left to scroll.
        QTest::newRow("317-pixel pane shows all") << 4755.0 << 0;
        // Here 4750 - 4740 = 10 twips are hidden, two thirds of a pixel, which rounds to 1.
        QTest::newRow("316-pixel pane: 10 twips over") << 4740.0 << 1;
        // 4750 - 3000 = 1750 twips, or 116.67 pixels, rounded to 117.
        QTest::newRow("200-pixel pane") << 3000.0 << 117;
    }
    void scrollMaximumIsThePicturesOverhang()
    {
        QFETCH(double, paneWidth);
        QFETCH(int, maximum);
        Fixture f;
        MainControls& c = f.c();
        c.inputPicture.SetPicture(picture(300, 10));
        c.inputPane.Move(0, 0, paneWidth, 3000);
        f.form->updateScrollRanges();
        QCOMPARE(c.horizontalScroll[0].Max(), maximum);
        // Ten pixels of height fit easily; the maximum stops at 0 and does not go negative.
        QCOMPARE(c.verticalScroll[0].Max(), 0);
    }

    void scrollMaximumBeyondSixteenBitsIsSet()
    {
        Fixture f;
        MainControls& c = f.c();
        c.inputPane.Move(0, 0, 3000, 3000);
        c.inputPicture.SetPicture(picture(1000, 1000));
        f.form->updateScrollRanges();
        // 1000 * 15 + 250 - 3000 = 12250 twips, or 816.67 pixels.
        QCOMPARE(c.horizontalScroll[0].Max(), 817);
        c.inputPicture.SetPicture(picture(40000, 400));
        f.form->updateScrollRanges();
        // 39817 is above 32767, the largest signed 16-bit number, and must arrive uncut.
        QCOMPARE(c.horizontalScroll[0].Max(), 39817);
        QCOMPARE(c.verticalScroll[0].Max(), 217);
    }

    void scrollPositionMovesThePicture()
    {
        Fixture f;
        MainControls& c = f.c();
        c.inputPane.Move(0, 0, 3000, 3000);
        c.inputPicture.SetPicture(picture(1000, 4000));
        f.form->updateScrollRanges();
        c.verticalScroll[0].SetValue(3000);
        // The bar counts pixels and the picture's place twips, with the sign turned: scrolling
        // down by 3000 pixels puts the top at -3000 * 15.
        QCOMPARE(c.inputPicture.Top(), -45000.0);

        c.horizontalScroll[0].SetValue(800);
        QCOMPARE(c.inputPicture.Left(), -12000.0);
        c.inputPane.Move(0, 0, 13000, 3000); // wider: the overhang shrinks to 150 pixels
        f.form->updateScrollRanges();
        // The old position of 800 lies beyond the new maximum of (15000 + 250 - 13000) / 15 = 150,
        // so the bar drops to it and the picture must follow.
        QCOMPARE(c.horizontalScroll[0].Value(), 150);
        QCOMPARE(c.inputPicture.Left(), -2250.0);

        // The preview pane moves both tile boxes together.
        c.originalTiles.Move(0, 0, 3000, 3000);
        c.seamlessTiles.Move(0, 0, 3000, 3000);
        c.previewPane.Move(0, 0, 1000, 1000);
        f.form->updateScrollRanges();
        // The tile boxes overhang the 1000-twip pane by 3000 + 250 - 1000 = 2250 twips, so the
        // maximum is 150 and position 5 is accepted.
        c.horizontalScroll[2].SetValue(5);
        QCOMPARE(c.originalTiles.Left(), -75.0);
        QCOMPARE(c.seamlessTiles.Left(), -75.0);
    }

    void previewTabStartsOnSeamless()
    {
        Fixture f;
        MainControls& c = f.c();
        c.tabs.select(2);
        QVERIFY(c.previewPane.Visible() && c.previewPanel.Visible());
        QVERIFY(!c.inputPane.Visible() && !c.settingsPanel.Visible());
        QVERIFY(c.seamlessTiles.Visible() && !c.originalTiles.Visible());

        c.showOriginal.get()->click(); // "Original"
        QVERIFY(c.originalTiles.Visible() && !c.seamlessTiles.Visible());

        c.tabs.select(0);
        QVERIFY(c.inputPane.Visible() && c.settingsPanel.Visible() && !c.previewPane.Visible() && !c.previewPanel.Visible());
        // "Original" was chosen before leaving the tab; coming back must return both the option
        // and the visible box to seamless.
        c.tabs.select(2);
        QVERIFY(c.showSeamless.get()->isChecked());
        QVERIFY(c.seamlessTiles.Visible() && !c.originalTiles.Visible());

        c.tabs.select(1);
        QVERIFY(c.outputPane.Visible() && c.settingsPanel.Visible() && !c.previewPane.Visible());
    }

    void selectionModeSetsThePointer()
    {
        Fixture f;
        f.c().moveMode.get()->click();
        QCOMPARE(f.c().inputPicture.widget()->cursor().shape(), Qt::SizeAllCursor);
        f.c().selectMode.get()->click();
        QCOMPARE(f.c().inputPicture.widget()->cursor().shape(), Qt::CrossCursor);
    }

    // The program runs from bin/ of a tree; the skin lies beside it (the build tree), in
    // the tree's share/tessellary/ (installed), in both (the one beside it wins), or in
    // neither; or a folder has the skin's name.
    void skinIsAStyleSheetBesideTheProgramOrInItsDataFolder_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("beside") << "file" << "none" << "QPushButton { color: #123456; }";
        QTest::newRow("installed") << "none" << "file" << "QPushButton { color: #abcdef; }";
        QTest::newRow("both") << "file" << "file" << "QPushButton { color: #123456; }";
        QTest::newRow("missing") << "none" << "none" << "";
        // A sheet beside the program is chosen because something of that name exists there. When
        // it cannot be read, the installed one does not step in, and the window stays without a
        // style.
        QTest::newRow("unreadable beside") << "folder" << "file" << "";
        QTest::newRow("unreadable installed") << "none" << "folder" << "";
    }
    void skinIsAStyleSheetBesideTheProgramOrInItsDataFolder()
    {
        QFETCH(QString, beside);
        QFETCH(QString, installed);
        QFETCH(QString, sheet);
        // Declared before the Fixture, so the folder is removed after the form is gone.
        QTemporaryDir tree;
        const QDir root(tree.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/tessellary")));
        // Returns whether the set-up worked. The file closes when the lambda returns, so its text
        // is written out before the form looks for it.
        const auto place = [](const QString& kind, const QString& path, const QByteArray& text) {
            if (kind == QLatin1String("file")) {
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
            }
            // "none" succeeds without touching the disk; "folder" succeeds if the directory could
            // be made.
            return kind != QLatin1String("folder") || QDir().mkdir(path);
        };
        QVERIFY(place(beside, root.filePath(QStringLiteral("bin/skin.cjstyles")), "QPushButton { color: #123456; }"));
        QVERIFY(place(installed, root.filePath(QStringLiteral("share/tessellary/skin.cjstyles")),
                      "QPushButton { color: #abcdef; }"));
        // The program's folder is bin, so the installed sheet has to be found by going up from
        // there to share/tessellary.
        Fixture f(root.filePath(QStringLiteral("bin")));
        QCOMPARE(f.form->styleSheet(), sheet);
        QVERIFY(f.form->commandBars().menuBar()); // the load went on after the skin
    }

    void aboutIsModalAndLeavesTheWindowUnchanged()
    {
        Fixture f;
        MainControls& c = f.c();
        f.form->show();
        const QRectF tabsBefore = placeOf(c.tabs);
        bool seen = false;
        // Later than the showing of the box, which handles pending events before the
        // box's own event loop runs.
        QTimer::singleShot(50, [&] {
            // Null if no modal window is up or if it is of another type. A failed check leaves
            // just this lambda, so seen stays false and the test notices that too.
            auto* about = qobject_cast<FormFlash*>(QApplication::activeModalWidget());
            QVERIFY(about);
            seen = true;
            QCOMPARE(about->closeTimer.interval(), FormFlash::kAboutMilliseconds);
            QVERIFY(about->closeTimer.isActive());
            QCOMPARE(f.shared.splashAsAbout, 1.0f);
            // The click closes the box and thereby ends its modal loop; the checks on the timer
            // come first, while the box is still open.
            QTest::mouseClick(about, Qt::LeftButton);
        });
        // Returns only after the box has closed, which is why the click had to be scheduled
        // beforehand and why the lambda may refer to local variables.
        emit f.form->commandBars().Execute(Command::ShowAbout);
        QVERIFY(seen);
        QVERIFY(!QApplication::activeModalWidget());
        // The flag stays set after the box has closed; closing does not reset it.
        QCOMPARE(f.shared.splashAsAbout, 1.0f);
        QCOMPARE(placeOf(c.tabs), tabsBefore);
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.programEnded, 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include follows because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"

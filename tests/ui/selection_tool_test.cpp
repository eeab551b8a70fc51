// The selection tool under real mouse events on the input picture.
#include "form_fixture.h"
#include "ui/selection_tool.h"

#include <QTest>

using namespace tess;
using namespace tess::test;

namespace {

// A window showing a 300 x 200 picture with the selection over it.
struct SelectionFixture : Fixture {
    // The window is shown first so that its widgets can take real mouse events. The tests use one
    // mouse position per picture pixel, so the size given here also sets the edges at which a
    // selection stops.
    SelectionFixture(int width = 300, int height = 200)
    {
        showActive();
        openPicture(picture(width, height));
    }
    QWidget* box() { return c().inputPicture.widget(); }
    QString panel(int index) { return c().statusBar.PanelText(index).value(); }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(box(), button, {}, at); }
    void moveTo(QPoint at) { QTest::mouseMove(box(), at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(box(), button, {}, at); }
    // Presses at the first point, moves through the others and releases at the last. The path must
    // not be empty, and a path of one point is a click without movement.
    void drag(const QList<QPoint>& path, Qt::MouseButton button = Qt::LeftButton)
    {
        press(path.front(), button);
        for (qsizetype i = 1; i < path.size(); ++i)
            moveTo(path[i]);
        release(path.back(), button);
    }
    void chooseMove() { c().moveMode.get()->click(); }
    // Select mode, a drag from the rectangle's top left to its bottom right.
    void selectRect(const QRect& rect) { drag({rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height())}); }
    // The timer is looked up by its object name, so renaming it in the form would make this return
    // null.
    QTimer* flashTimer() { return form->findChild<QTimer*>(QStringLiteral("flashTimer")); }
};

} // namespace

class SelectionToolTest : public QObject {
    Q_OBJECT

private slots:
    void selectDrag_data()
    {
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<int>("button");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QString>("message");
        // The rectangle is put in order whichever way the drag goes: from (100, 80) to (40, 20)
        // its top left is (40, 20) and its size 60 x 60.
        QTest::newRow("up and to the left") << QList<QPoint>{{100, 80}, {40, 20}} << int(Qt::LeftButton)
                                            << QRectF(40, 20, 60, 60) << QString();
        QTest::newRow("down and to the right, right button")
            << QList<QPoint>{{40, 20}, {100, 80}} << int(Qt::RightButton) << QRectF(40, 20, 60, 60) << QString();
        // The corner is held at the picture's edges: x = 350 becomes 300 and y = 260 becomes 200,
        // which leaves 200 x 120 from the anchor (100, 80).
        QTest::newRow("past the right and bottom edges") << QList<QPoint>{{100, 80}, {350, 260}} << int(Qt::LeftButton)
                                                         << QRectF(100, 80, 200, 120) << QString();
        QTest::newRow("past the left and top edges") << QList<QPoint>{{100, 80}, {-30, -10}} << int(Qt::MiddleButton)
                                                     << QRectF(0, 0, 100, 80) << QString();
        // Both sides are 0 here and the message speaks of the height, so the height has precedence
        // when both are too small. The selection itself is still changed.
        QTest::newRow("back onto the anchor") << QList<QPoint>{{100, 80}, {150, 120}, {100, 80}}
                                              << int(Qt::LeftButton) << QRectF(100, 80, 0, 0)
                                              << QStringLiteral("Height is not enough");
        // This row and the two after it fix the boundary: a side of 6 is too small and a side of 7
        // is enough, each side being judged on its own.
        QTest::newRow("width 6") << QList<QPoint>{{10, 10}, {16, 17}} << int(Qt::LeftButton) << QRectF(10, 10, 6, 7)
                                 << QStringLiteral("Width is not enough");
        QTest::newRow("height 6") << QList<QPoint>{{10, 10}, {17, 16}} << int(Qt::LeftButton) << QRectF(10, 10, 7, 6)
                                  << QStringLiteral("Height is not enough");
        QTest::newRow("7 by 7") << QList<QPoint>{{10, 10}, {17, 17}} << int(Qt::LeftButton) << QRectF(10, 10, 7, 7)
                                << QString();
    }
    void selectDrag()
    {
        QFETCH(QList<QPoint>, path);
        QFETCH(int, button);
        QFETCH(QRectF, selection);
        QFETCH(QString, message);
        SelectionFixture f;
        // Drags from (10, 10) to (11, 11), far below the least size. Rows that expect an empty
        // message thereby also prove that the old warning goes away.
        f.selectRect({10, 10, 1, 1}); // a warning the press clears
        QCOMPARE(f.panel(2), QStringLiteral("Height is not enough"));
        f.drag(path, Qt::MouseButton(button));
        QCOMPARE(placeOf(f.c().selectionOutline), selection);
        QCOMPARE(f.panel(2), message);
        QCOMPARE(f.panel(1), QStringLiteral("Size: %1 x %2").arg(selection.width()).arg(selection.height()));
    }

    void positionsRoundHalfToEven()
    {
        // Fractional positions need sendMouse, as QTest's mouse functions take whole points.
        // Rounding halves upwards would put the left edge at 11 instead of 10.
        SelectionFixture f;
        // The anchor rounds to (10, 12); the corner to (40, 200), the bottom edge.
        sendMouse(f.box(), QEvent::MouseButtonPress, {10.5, 11.5}, Qt::LeftButton, Qt::LeftButton);
        // 299.5 rounds to 300 and is then held at the bottom edge, 200, so the height is 200 - 12
        // = 188.
        sendMouse(f.box(), QEvent::MouseMove, {40.5, 299.5}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(10, 12, 30, 188));
    }

    void clickWithoutMovementKeepsTheSelection()
    {
        SelectionFixture f;
        f.selectRect({20, 30, 50, 40});
        // The press alone must not start a new, empty selection; it takes a move with the button
        // down to replace the old one.
        f.press({70, 70});
        f.release({70, 70});
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(20, 30, 50, 40));
        QCOMPARE(f.panel(2), QString());
    }

    void movingWithoutAButtonOnlyShowsTheSize()
    {
        SelectionFixture f;
        f.selectRect({20, 30, 50, 40});
        f.moveTo({150, 150});
        f.moveTo({10, 10});
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(20, 30, 50, 40));
        QCOMPARE(f.panel(1), QStringLiteral("Size: 50 x 40"));
    }

    void moveModeStopsAtTheEdgesAndFollowsAgain()
    {
        SelectionFixture f;
        f.selectRect({50, 50, 100, 50});
        f.chooseMove();
        // The press is 50 to the right of the selection's left edge and 20 below its top. The
        // selection keeps that distance from the mouse for the whole drag.
        f.press({100, 70});
        // The new left edge is x - 50, accepted from 0 to 300 - 100 = 200. Outside that range the
        // selection stays where it was and does not slide to the edge: x = 40 would give -10, so
        // it remains at 190, and x = 50 then takes it to 0.
        const struct {
            QPoint to;
            double left;
        } steps[] = {{{250, 70}, 200}, {{260, 70}, 200}, {{400, 70}, 200}, {{240, 70}, 190},
                     {{40, 70}, 190},  {{49, 70}, 190},  {{50, 70}, 0},    {{30, 70}, 0},
                     {{60, 70}, 10}};
        for (const auto& step : steps) {
            f.moveTo(step.to);
            QCOMPARE(f.c().selectionOutline.Left(), step.left);
            QCOMPARE(f.c().selectionOutline.Top(), 50.0);
        }
        f.release({60, 70});
        QCOMPARE(f.c().selectionOutline.Width(), 100.0); // the size never changes in this mode
    }

    void selectThenMoveShiftsByTheDrag()
    {
        SelectionFixture f;
        f.drag({{100, 80}, {40, 20}});
        f.chooseMove();
        // The shift is measured from the press, (60, 55) - (50, 50) = (10, 5), so (40, 20) becomes
        // (50, 25). Adding up each point's distance from the press would move it too far.
        f.drag({{50, 50}, {55, 52}, {60, 55}});
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(50, 25, 60, 60));
    }

    // Clicks on either mode button, the chosen one too: exactly one stays ticked, and
    // drags do what the ticked one says.
    void aModeButtonClickedAgainStaysChosen()
    {
        SelectionFixture f;
        QRadioButton* select = f.c().selectMode.get();
        QRadioButton* move = f.c().moveMode.get();
        const auto ticked = [&] { return QList<bool>{select->isChecked(), move->isChecked()}; };
        // The order covers a first click on the button already chosen, a change each way and
        // repeated clicks after each change.
        for (QRadioButton* button : {select, select, move, move, move, select, select}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(ticked(), (QList<bool>{button == select, button == move}));
            QCOMPARE(f.form->findChild<SelectionTool*>()->mode(),
                     button == select ? SelectionMode::Select : SelectionMode::Move);
        }
        select->setFocus();
        QTest::keyClick(select, Qt::Key_Space); // the keyboard's click, on the chosen one
        QCOMPARE(ticked(), (QList<bool>{true, false}));
    }

    void selectAllCoversThePicture()
    {
        SelectionFixture f(512, 384);
        // Leaves a selection below the least size, so the button has to replace both the rectangle
        // and the size text.
        f.selectRect({5, 5, 5, 5});
        QTest::mouseClick(f.c().selectAll.get(), Qt::LeftButton);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 512, 384));
        QCOMPARE(f.panel(1), QStringLiteral("Size: 512 x 384"));
    }

    void sizeTextHasSevenSignificantDigits_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 512.0 << "512";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("zero") << 0.0 << "0";
        // Seven digits cannot hold 12345678, so it is rounded to 1.234568 and written with an
        // exponent of at least two digits.
        QTest::newRow("eight digits") << 12345678.0 << "1.234568E+07";
        QTest::newRow("single precision") << 1.1 << "1.1";
    }
    void sizeTextHasSevenSignificantDigits()
    {
        QFETCH(double, width);
        QFETCH(QString, text);
        QCOMPARE(SelectionTool::sizeText({0, 0, width, 3}), QStringLiteral("Size: ") + text + QStringLiteral(" x 3"));
    }

    void flashingAlternatesAndStopsWhereItIs()
    {
        SelectionFixture f;
        forms::Shape& outline = f.c().selectionOutline;
        const QColor background = QApplication::palette().color(QPalette::Base);
        QVERIFY(f.flashTimer()->isActive());
        QCOMPARE(f.flashTimer()->interval(), 1000);
        QCOMPARE(outline.BorderColor(), QColor(Qt::black));
        QCOMPARE(outline.BorderStyle(), Qt::DotLine);
        // Fires the timer's signal by name so the test need not wait a second for each change.
        // QTimer::timeout is a private signal, and a direct emit would not compile.
        const auto tick = [&] { QMetaObject::invokeMethod(f.flashTimer(), "timeout"); };
        tick();
        QCOMPARE(outline.BorderColor(), background);
        tick();
        QCOMPARE(outline.BorderColor(), QColor(Qt::black));
        // The third tick leaves the outline in the background colour. Stopping there shows that
        // unticking freezes the current colour, and the tick after restarting goes on to black
        // from it.
        tick();
        QTest::mouseClick(f.c().flashSelection.get(), Qt::LeftButton); // unticked
        QVERIFY(!f.flashTimer()->isActive());
        QCOMPARE(outline.BorderColor(), background);
        QTest::mouseClick(f.c().flashSelection.get(), Qt::LeftButton); // ticked again
        QVERIFY(f.flashTimer()->isActive());
        tick();
        QCOMPARE(outline.BorderColor(), QColor(Qt::black));
        QCOMPARE(outline.BorderStyle(), Qt::DotLine);
    }

    void outlineIsNeverDrawnIntoThePicture()
    {
        SelectionFixture f;
        const QImage before = f.input();
        f.drag({{10, 10}, {100, 100}});
        QCOMPARE(f.input(), before);
        // The outline is a child widget lying over the picture, so it can change or flash without
        // touching the image's pixels.
        QCOMPARE(f.c().selectionOutline.widget()->parentWidget(), f.box());
    }
};

QTEST_MAIN(SelectionToolTest)
#include "selection_tool_test.moc"

// Moving about big pictures: the wheel, the zoom of each pane, and selections made at
// any zoom, under real wheel, key and mouse events.
#include "form_fixture.h"
#include "ui/pane_view.h"
#include "ui/tiled_view.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cmath>

using namespace tess;
using namespace tess::test;

namespace {

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

// What shows of a pane beside its upright scroll bar, in pixels.
double visibleWidth(const forms::PictureBox& pane) { return (pane.Width() - PaneView::kScrollBarTwips) / 15; }

struct NavigationFixture : Fixture {
    NavigationFixture()
    {
        showActive();
        openPicture(gradient(1200, 900));
    }
    void wheel(QWidget* target, QPoint at, int notches, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(at, target->mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
    QString zoomText() { return c().statusBar.PanelText(3).value(); }
};

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    void wheelScrollsThePaneUnderThePointer()
    {
        NavigationFixture f;
        QWidget* picture = f.c().inputPicture.widget();
        f.wheel(picture, {50, 50}, -2); // two notches towards the user: down
        QCOMPARE(f.c().verticalScroll[0].Value(), 96);
        QCOMPARE(f.c().inputPicture.Top(), -96 * 15.0);
        f.wheel(picture, {50, 50}, 1);
        QCOMPARE(f.c().verticalScroll[0].Value(), 48);
        f.wheel(picture, {50, 50}, -1, Qt::ShiftModifier); // sideways
        QCOMPARE(f.c().horizontalScroll[0].Value(), 48);
        QCOMPARE(f.c().verticalScroll[0].Value(), 48);
        f.wheel(picture, {50, 50}, 10); // never past the start
        QCOMPARE(f.c().verticalScroll[0].Value(), 0);
    }

    void zoomKeysAndTheStatusBar()
    {
        NavigationFixture f;
        QCOMPARE(f.zoomText(), QStringLiteral("100 %"));
        QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(f.zoomText(), QStringLiteral("67 %"));
        QCOMPARE(f.c().inputPicture.Zoom(), 2.0 / 3);
        QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(f.c().inputPicture.Zoom(), 0.5);
        QCOMPARE(f.c().inputPicture.widget()->width(), 600); // the screen follows
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 1200.0);   // picture pixels stay
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 1200, 900));
        QCOMPARE(f.c().selectionOutline.widget()->width(), 600);
        QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.c().inputPicture.Zoom(), 2.0 / 3);
        QTest::keyClick(f.form.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(f.zoomText(), QStringLiteral("100 %"));
        QCOMPARE(f.c().inputPicture.widget()->width(), 1200);

        QTest::keyClick(f.form.get(), Qt::Key_0, Qt::ControlModifier); // fit the pane
        const QWidget* pane = f.c().inputPane.widget();
        const QWidget* picture = f.c().inputPicture.widget();
        QVERIFY(f.c().inputPicture.Zoom() < 1);
        QVERIFY(picture->width() <= pane->width() - 16 && picture->height() <= pane->height() - 16);
        QVERIFY(picture->width() >= pane->width() - 18 || picture->height() >= pane->height() - 18);
        QCOMPARE(f.c().horizontalScroll[0].Max(), 0);
    }

    // The wheel over a pane's scroll bar moves it as far a notch as over the picture;
    // the horizontal bar takes an upright wheel sideways.
    void wheelOverAScrollBarMovesAsOverThePicture()
    {
        NavigationFixture f;
        QWidget* vertical = f.c().verticalScroll[0].widget();
        QWidget* horizontal = f.c().horizontalScroll[0].widget();
        f.wheel(vertical, {5, 20}, -2);
        QCOMPARE(f.c().verticalScroll[0].Value(), 96);
        QCOMPARE(f.c().inputPicture.Top(), -96 * 15.0);
        f.wheel(vertical, {5, 20}, 1);
        QCOMPARE(f.c().verticalScroll[0].Value(), 48);
        f.wheel(horizontal, {20, 5}, -1);
        QCOMPARE(f.c().horizontalScroll[0].Value(), 48);
        QCOMPARE(f.c().verticalScroll[0].Value(), 48);
    }

    void ctrlWheelZoomsAboutThePointer()
    {
        NavigationFixture f;
        QWidget* picture = f.c().inputPicture.widget();
        f.wheel(picture, {40, 30}, -4); // scrolled down 192
        const QPoint pointer(100, 80);  // in the pane; picture point (100, 272)
        f.wheel(f.c().inputPane.widget(), pointer, 2, Qt::ControlModifier); // two notches in: 200 %
        QCOMPARE(f.c().inputPicture.Zoom(), 2.0);
        QCOMPARE(f.c().horizontalScroll[0].Value(), 100);  // 100 * 2 - 100
        QCOMPARE(f.c().verticalScroll[0].Value(), 464);    // 272 * 2 - 80
        QCOMPARE(f.zoomText(), QStringLiteral("200 %"));
    }

    // A zoom that leaves the scroll position on a half pixel rounds it to the even one.
    // From 600 % a Ctrl+wheel in stops at the 800 % limit about a pointer at (121.5, 91.5)
    // from the start of the picture: its point ends at 8 * (121.5 / 6) - 121.5 = 40.5
    // across and 8 * (91.5 / 6) - 91.5 = 30.5 down, every step exact in binary.
    void zoomScrollsHalfPixelsToTheEvenOne()
    {
        NavigationFixture f;
        for (int step = 0; step < 5; ++step) // 150, 200, 300, 400, 600 %
            QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.c().inputPicture.Zoom(), 6.0);
        QWidget* pane = f.c().inputPane.widget();
        f.wheel(pane, {50, 50}, 1000);                     // back to the top
        f.wheel(pane, {50, 50}, 1000, Qt::ShiftModifier); // and the left
        QCOMPARE(f.c().horizontalScroll[0].Value(), 0);
        QCOMPARE(f.c().verticalScroll[0].Value(), 0);
        const QPointF pointer(121.5, 91.5);
        QWheelEvent event(pointer, pane->mapToGlobal(pointer), {}, {0, 2 * 120}, Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane, &event);
        QCOMPARE(f.c().inputPicture.Zoom(), 8.0);
        QCOMPARE(f.c().horizontalScroll[0].Value(), 40);
        QCOMPARE(f.c().verticalScroll[0].Value(), 30);
    }

    void dragPastTheEdgeScrollsThePane()
    {
        NavigationFixture f;
        QWidget* picture = f.c().inputPicture.widget();
        const int visibleWidth = f.c().inputPane.widget()->width() - 17;
        QVERIFY(visibleWidth < 1100);
        sendMouse(picture, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        const QPoint outside(visibleWidth + 60, 150); // 60 pixels past the right edge
        sendMouse(picture, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(f.c().horizontalScroll[0].Value() >= 120); // goes on while the pointer stays out
        sendMouse(picture, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
        const int scrolled = f.c().horizontalScroll[0].Value();
        QTest::qWait(100);
        QCOMPARE(f.c().horizontalScroll[0].Value(), scrolled); // and stops with the drag
        // The selection reaches to the picture pixel under the pointer.
        QVERIFY(f.c().selectionOutline.Left() + f.c().selectionOutline.Width() > visibleWidth + 60);
    }

    // A picture or a tiling far wider than 32767 pixels on screen scrolls to its end, and
    // zooming in goes on zooming in.
    void bigPicturesScrollToTheirEnd()
    {
        Fixture f;
        f.showActive();
        f.openPicture(gradient(40000, 60));
        forms::ScrollBar& across = f.c().horizontalScroll[0];
        const double visible = visibleWidth(f.c().inputPane);
        QCOMPARE(across.Max(), int(std::nearbyint(40000 - visible)));
        QVERIFY(across.SetValue(across.Max()));
        const int right = f.c().inputPicture.widget()->geometry().right();
        QVERIFY2(std::abs(right + 1 - visible) <= 1, qPrintable(QString::number(right))); // its last column shows
        f.c().resize->setCheckState(Qt::Checked);
        f.c().outputWidth->setText(QStringLiteral("12000"));
        f.c().outputHeight->setText(QStringLiteral("100"));
        f.create();
        f.c().tabs.select(int(Pane::Preview));
        QCOMPARE(f.c().seamlessTiles.Zoom(), 1.0);
        QCOMPARE(f.c().horizontalScroll[2].Max(), int(std::nearbyint(36000 - visible)));
        QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.c().statusBar.PanelText(3).value(), QStringLiteral("150 %"));
        QCOMPARE(f.c().horizontalScroll[2].Max(), int(std::nearbyint(54000 - visible)));
        for (int step = 0; step < 6; ++step)
            QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.c().statusBar.PanelText(3).value(), QStringLiteral("800 %"));
        QCOMPARE(f.c().seamlessTiles.widget()->width(), 288000);
    }

    // A click in a bar's trough moves by what shows of the pane, and the thumb is as long
    // beside the bar as that share of the picture.
    void aClickInTheTroughMovesAPage()
    {
        NavigationFixture f;
        QScrollBar* bar = qobject_cast<QScrollBar*>(f.c().horizontalScroll[0].widget());
        const int visible = int(std::nearbyint(visibleWidth(f.c().inputPane)));
        QCOMPARE(bar->pageStep(), visible);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.sliderPosition = option.sliderValue = bar->value();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const double share = double(visible) / 1200;
        QVERIFY2(std::abs(thumb.width() - share * groove.width()) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(thumb.width()).arg(groove.width())));
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(groove.right() - 4, bar->height() / 2));
        QCOMPARE(f.c().horizontalScroll[0].Value(), visible);
        QCOMPARE(f.c().inputPicture.Left(), -visible * 15.0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(groove.left() + 1, bar->height() / 2));
        QCOMPARE(f.c().horizontalScroll[0].Value(), 0);
    }

    // "Fit" on the Preview tab shows all nine tiles in the start-size window, however
    // big the texture; zooming out stops there, and zooming in again takes the steps.
    void fitShowsTheWholeTilingOfABigTexture()
    {
        Fixture f;
        f.showActive();
        f.openPicture(picture(60, 40));
        f.c().resize->setCheckState(Qt::Checked);
        f.c().outputWidth->setText(QStringLiteral("6000"));
        f.c().outputHeight->setText(QStringLiteral("4000"));
        f.create();
        QCOMPARE(f.texture().size(), QSize(6000, 4000));
        f.c().tabs.select(int(Pane::Preview));
        QTest::keyClick(f.form.get(), Qt::Key_0, Qt::ControlModifier);
        const QWidget* pane = f.c().previewPane.widget();
        for (const forms::PictureBox* tiles : {&f.c().seamlessTiles, &f.c().originalTiles}) {
            const QRect shown = tiles->widget()->geometry();
            QCOMPARE(shown.topLeft(), QPoint(0, 0));
            QVERIFY2(shown.width() <= pane->width() - 16 && shown.height() <= pane->height() - 16,
                     qPrintable(QStringLiteral("%1 x %2 in %3 x %4").arg(shown.width()).arg(shown.height())
                                    .arg(pane->width()).arg(pane->height())));
            QVERIFY(shown.width() >= pane->width() - 18 || shown.height() >= pane->height() - 18);
        }
        QCOMPARE(f.c().horizontalScroll[2].Max(), 0);
        QCOMPARE(f.c().verticalScroll[2].Max(), 0);
        const double fit = f.c().seamlessTiles.Zoom();
        QVERIFY(fit < 1.0 / 16);
        QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier); // no further out
        QCOMPARE(f.c().seamlessTiles.Zoom(), fit);
        QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.c().seamlessTiles.Zoom(), 1.0 / 16);
    }

    // "Half offset" and "Tile boundaries" act on the endless tiling alone, so they are
    // grey beside the 3 x 3 view; Ctrl+E, Ctrl+H and Ctrl+L act where the Preview shows.
    void tilingSwitchesActWhereTheyShow()
    {
        NavigationFixture f;
        f.create();
        MainControls& c = f.c();
        QCOMPARE(c.tabs.selectedIndex(), int(Pane::Output));
        for (const Qt::Key key : {Qt::Key_E, Qt::Key_H, Qt::Key_L})
            QTest::keyClick(f.form.get(), key, Qt::ControlModifier);
        QVERIFY(!c.endlessTiling->isChecked() && !c.halfOffset->isChecked() && !c.tileLines->isChecked());
        c.tabs.select(int(Pane::Preview));
        QVERIFY(!c.halfOffset->isEnabled() && !c.tileLines->isEnabled());
        QTest::keyClick(f.form.get(), Qt::Key_H, Qt::ControlModifier); // grey: nothing changes
        QVERIFY(!c.halfOffset->isChecked());
        QTest::keyClick(f.form.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(c.endlessTiling->isChecked());
        QVERIFY(c.halfOffset->isEnabled() && c.tileLines->isEnabled());
        QTest::keyClick(f.form.get(), Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(f.form.get(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(c.halfOffset->isChecked() && c.tileLines->isChecked());
        QTest::mouseClick(c.endlessTiling.get(), Qt::LeftButton);
        QVERIFY(!c.halfOffset->isEnabled() && !c.tileLines->isEnabled());
        QVERIFY(c.halfOffset->isChecked()); // kept for the next endless view
    }

    // Ctrl+0 is kept as a mode: a new texture of another size and a larger window are
    // fitted again, until another zoom is chosen.
    void fitIsKeptUntilAnotherZoom()
    {
        NavigationFixture f;
        f.create();
        f.c().tabs.select(int(Pane::Preview));
        QTest::keyClick(f.form.get(), Qt::Key_0, Qt::ControlModifier);
        const QWidget* pane = f.c().previewPane.widget();
        const auto fitted = [&] {
            const QRect shown = f.c().seamlessTiles.widget()->geometry();
            return shown.width() <= pane->width() - 16 && shown.height() <= pane->height() - 16 &&
                   (shown.width() >= pane->width() - 18 || shown.height() >= pane->height() - 18);
        };
        QVERIFY(fitted());
        f.dragSelection({0, 0}, {300, 200}); // a smaller texture
        f.create();
        f.c().tabs.select(int(Pane::Preview));
        QVERIFY(fitted());
        f.form->resize(f.form->width() + 300, f.form->height() + 200);
        QCoreApplication::processEvents();
        QVERIFY(fitted());
        QTest::keyClick(f.form.get(), Qt::Key_1, Qt::ControlModifier);
        f.dragSelection({0, 0}, {1200, 900});
        f.create();
        f.c().tabs.select(int(Pane::Preview));
        QCOMPARE(f.c().seamlessTiles.Zoom(), 1.0);
    }

    // The endless tiling on the Preview tab: every painted pixel is the texture's at the
    // pan plus half a tile each way, wherever a drag has taken it, past many tiles.
    void endlessTilingPansWithoutEndAndShiftsByHalf()
    {
        NavigationFixture f;
        f.dragSelection({10, 20}, {131, 97}); // 121 x 77: odd sides, so halves round down
        f.create();
        const QImage texture = f.c().seamlessTiles.Picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(texture.size(), QSize(121, 77));
        f.c().tabs.select(int(Pane::Preview));
        QVERIFY(f.c().seamlessTiles.widget()->isVisible()); // the 3 x 3 tiling first
        QTest::mouseClick(f.c().endlessTiling.get(), Qt::LeftButton);
        TiledView& tiled = f.form->tiledView();
        QVERIFY(tiled.isVisible());
        QVERIFY(!f.c().seamlessTiles.widget()->isVisible());
        QCOMPARE(tiled.size(), f.c().previewPane.widget()->size());
        QCOMPARE(f.zoomText(), QStringLiteral("100 %"));

        const auto expectShifted = [&](int dx, int dy) {
            const QImage shown = tiled.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), tiled.size());
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) != texture.pixel((x + dx) % 121, (y + dy) % 77))
                        QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        };
        expectShifted(0, 0);
        QTest::keyClick(f.form.get(), Qt::Key_H, Qt::ControlModifier); // half offset
        QVERIFY(f.c().halfOffset->isChecked());
        expectShifted(60, 38);
        // A drag left and up by more than three tiles moves the picture with the pointer.
        QWidget* view = &tiled;
        sendMouse(view, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, {400 - 3 * 121 - 7, 300 - 5}, Qt::NoButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, {400 - 3 * 121 - 7, 300 - 5}, Qt::LeftButton, Qt::NoButton);
        expectShifted(60 + 7, 38 + 5);
        f.wheel(view, {50, 50}, -1); // a notch down: 48 more
        expectShifted(67, (43 + 48) % 77);

        // The boundary lines invert the pixels on the tile edges, and only those.
        QTest::keyClick(f.form.get(), Qt::Key_L, Qt::ControlModifier);
        const QImage lined = tiled.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int edgeX = (121 - 67) % 121, edgeY = (77 - 14) % 77;
        QCOMPARE(lined.pixel(edgeX, 3) & 0xFFFFFF, ~texture.pixel(0, (3 + 14) % 77) & 0xFFFFFF);
        QCOMPARE(lined.pixel(3, edgeY) & 0xFFFFFF, ~texture.pixel((3 + 67) % 121, 0) & 0xFFFFFF);
        QCOMPARE(lined.pixel(edgeX + 1, 3), texture.pixel(1, (3 + 14) % 77));

        QTest::keyClick(f.form.get(), Qt::Key_E, Qt::ControlModifier); // back to 3 x 3
        QVERIFY(!tiled.isVisible());
        QVERIFY(f.c().seamlessTiles.widget()->isVisible());
    }

    // The same drag on the screen selects the picture pixels under it, rounded half to
    // even, and the texture is exactly that region's.
    void selectionAtAnyZoomIsInPicturePixels_data()
    {
        QTest::addColumn<int>("zoomOuts");
        QTest::newRow("100 %") << 0;
        QTest::newRow("67 %") << 1;
        QTest::newRow("50 %") << 2;
        QTest::newRow("33 %") << 4;
    }
    void selectionAtAnyZoomIsInPicturePixels()
    {
        QFETCH(int, zoomOuts);
        NavigationFixture f;
        for (int i = 0; i < zoomOuts; ++i)
            QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier);
        const double zoom = f.c().inputPicture.Zoom();
        const QPointF from(31, 17), to(229, 141); // screen pixels on the picture
        f.dragSelection(from, to);
        const auto picturePixel = [&](double screen) { return std::nearbyint(float(screen / zoom)); };
        const QRectF expected(picturePixel(from.x()), picturePixel(from.y()),
                              picturePixel(to.x()) - picturePixel(from.x()), picturePixel(to.y()) - picturePixel(from.y()));
        QCOMPARE(placeOf(f.c().selectionOutline), expected);
        f.create();
        QCOMPARE(f.work(),
                 gradient(1200, 900).copy(expected.toRect()));
    }
};

QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"

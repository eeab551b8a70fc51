// The forms layer on its own: places in twips, picture boxes, scroll bars, tab strip,
// status bar.
#include "ui/forms/picture_box.h"
#include "ui/forms/scroll_bar.h"
#include "ui/forms/shape.h"
#include "ui/forms/status_bar.h"
#include "ui/forms/tab_strip.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

using namespace tess;
using namespace tess::forms;

namespace {

// A window counting in twips, as the main window does.
class TwipsHost : public QWidget, public Container {
public:
    // Controls use their container's factor to turn places into pixels, here 15 twips to one.
    double unitsPerPixel() const override { return kTwipsPerPixel; }
};

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QWidget* placed(QWidget* widget, const QRectF& place)
{
    // The control wrappers take their starting place from this property, so it has to be set
    // before the wrapper is built. The tests therefore call this inside the wrapper's constructor
    // arguments.
    widget->setProperty("place", place);
    return widget;
}

} // namespace

// Checks the control wrappers without a main window. Each test creates bare Qt widgets in a
// TwipsHost, wraps them, and compares the wrapper's numbers, in container units, with the widget's
// pixels or the handlers that ran. The host is declared first and so destroyed last, after the
// wrappers that refer to it. A refused call returns false and must leave the old state as it was.
class FormsTest : public QObject {
    Q_OBJECT

private slots:
    void placesMapToPixelsByTheirEdges_data()
    {
        QTest::addColumn<QRectF>("place");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("whole pixels") << QRectF(315, 735, 1995, 1560) << QRect(21, 49, 133, 104);
        // Each edge is rounded by itself and the size is the difference: left 1470 / 15 = 98,
        // right 1720 / 15 = 114.67, which gives 115, so the width is 17.
        QTest::newRow("a 250-twip scroll bar") << QRectF(1470, 90, 250, 645) << QRect(98, 6, 17, 43);
        // The right edge, 1470 / 15 = 98, is the left edge of the bar in the row above, so
        // neighbours leave neither gap nor overlap.
        QTest::newRow("bars meet edge to edge") << QRectF(1220, 0, 250, 100) << QRect(81, 0, 17, 7);
        QTest::newRow("negative place") << QRectF(-45000, -15, 150, 150) << QRect(-3000, -1, 10, 10);
    }
    void placesMapToPixelsByTheirEdges()
    {
        QFETCH(QRectF, place);
        QFETCH(QRect, pixels);
        TwipsHost host;
        Shape shape(static_cast<ShapeWidget*>(placed(new ShapeWidget(&host), place)), host);
        QCOMPARE(shape.widget()->geometry(), pixels);
        // The place is kept in twips as given and not read back from the pixels: 1220 must stay
        // 1220, although pixel 81 begins at 1215.
        QCOMPARE(shape.Left(), place.x());
        QCOMPARE(shape.Width(), place.width());
    }

    void negativeSizeIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("width") << -1.0 << 100.0;
        QTest::newRow("height") << 100.0 << -0.5;
        QTest::newRow("both") << -300.0 << -300.0;
        // A plain "less than zero" test is false for NaN, so it would let this row through.
        QTest::newRow("not a number") << qQNaN() << 100.0;
    }
    void negativeSizeIsRefusedAndChangesNothing()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        TwipsHost host;
        Shape shape(static_cast<ShapeWidget*>(placed(new ShapeWidget(&host), {30, 45, 600, 300})), host);
        const QRect pixels = shape.widget()->geometry();
        // The new left and top, 900, are valid alone but must be dropped with the bad size; a move
        // is applied whole or not at all.
        QVERIFY(!shape.Move(900, 900, width, height));
        QCOMPARE(QRectF(shape.Left(), shape.Top(), shape.Width(), shape.Height()), QRectF(30, 45, 600, 300));
        QCOMPARE(shape.widget()->geometry(), pixels);
        QVERIFY(!shape.SetWidth(-15));
        QCOMPARE(shape.Width(), 600.0);
        QVERIFY(shape.SetWidth(0)); // an empty size is a size
        QCOMPARE(shape.Width(), 0.0);
    }

    void autoSizeBoxTakesItsPicturesSize()
    {
        TwipsHost host;
        auto* widget = new PictureBoxWidget(&host);
        // The property has to be set before the wrapper is built, as with the starting place.
        widget->setProperty("autoSize", true);
        PictureBox box(widget, host);
        box.SetPicture(filled(300, 200, 0xff102030));
        QCOMPARE(box.Width(), 4500.0);
        QCOMPARE(box.Height(), 3000.0);
        box.SetBorderStyle(BorderStyle::FixedSingle);
        box.SetPicture(filled(10, 10, 0xff000000));
        // 10 pixels of picture and 2 + 2 of border make 14, or 210 twips outside, while the inside
        // stays at 150.
        QCOMPARE(box.Width(), 14 * 15.0); // a border adds two pixels on each side
        QCOMPARE(box.ScaleWidth(), 150.0); // twips inside the border
    }

    void imageIsThePictureOverTheBackground()
    {
        TwipsHost host;
        PictureBox box(static_cast<PictureBoxWidget*>(placed(new PictureBoxWidget(&host), {0, 0, 150, 150})), host);
        box.SetScaleMode(ScaleMode::Pixel);
        box.SetBackColor(Qt::black);
        box.SetPicture(filled(4, 4, 0xffff0000));
        // Each call draws the box anew, so the checks after the move see its new state and not an
        // old image.
        const auto shown = [&] { return box.widget()->grab().toImage(); };
        QCOMPARE(shown().size(), QSize(10, 10));
        // The 4 by 4 picture covers pixels 0 to 3, so (3, 3) is its last pixel and (4, 4) the
        // first of the background.
        QCOMPARE(shown().pixel(3, 3), 0xffff0000u); // the picture lies at the top left
        QCOMPARE(shown().pixel(4, 4), 0xff000000u); // the background around it
        // Pixel mode changes only the units inside the box. Its own place is still in the host's
        // twips, so 180 means 12 pixels.
        box.Move(0, 0, 180, 180);                   // 12 pixels: the box grows
        QCOMPARE(shown().size(), QSize(12, 12));
        QCOMPARE(shown().pixel(11, 11), 0xff000000u);
    }

    void tiledPictureIsLaidAcrossAndDown()
    {
        TwipsHost host;
        auto* widget = static_cast<PictureBoxWidget*>(placed(new PictureBoxWidget(&host), {0, 0, 15, 15}));
        widget->setProperty("autoSize", true);
        PictureBox box(widget, host);
        box.SetBackColor(Qt::black);
        // Unequal sides and a different colour for every pixel make swapped axes or a shifted tile
        // show up in the comparison below.
        QImage picture(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                picture.setPixel(x, y, qRgb(x * 50, y * 80, 7));
        // Three tiles each way turn the 5 by 3 picture into 15 by 9 pixels.
        box.SetTiles(3);
        box.SetPicture(picture);
        QCOMPARE(box.Width(), 15 * 15.0); // the box takes the size of the tiling
        QCOMPARE(box.Height(), 9 * 15.0);
        const QImage shown = box.widget()->grab().toImage();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 15; ++x)
                QCOMPARE(shown.pixel(x, y), picture.pixel(x % 5, y % 3));
    }

    void scaleChangeKeepsChildrenWhereTheyAre()
    {
        TwipsHost host;
        PictureBox box(static_cast<PictureBoxWidget*>(placed(new PictureBoxWidget(&host), {0, 0, 1050, 870})), host);
        Shape shape(static_cast<ShapeWidget*>(placed(new ShapeWidget(box.widget()), {45, 90, 645, 600})), box);
        const QRect before = shape.widget()->geometry();
        box.SetScaleMode(ScaleMode::Pixel);
        // Only the numbers change, divided by 15: 45 becomes 3 and 645 becomes 43. The widget
        // itself must not move.
        QCOMPARE(QRectF(shape.Left(), shape.Top(), shape.Width(), shape.Height()), QRectF(3, 6, 43, 40));
        QCOMPARE(shape.widget()->geometry(), before);
        QCOMPARE(box.ScaleWidth(), 70.0);
    }

    void scrollBarKeepsSixteenBitMaximums()
    {
        TwipsHost host;
        auto* widget = new QScrollBar(Qt::Horizontal, &host);
        ScrollBar bar(widget, host);
        QCOMPARE(widget->singleStep(), 1);
        QCOMPARE(widget->pageStep(), 1);
        QList<int> changes;
        bar.onChange([&](int position) { changes << position; });

        QVERIFY(bar.SetMax(32767));
        QVERIFY(bar.SetValue(300));
        // Only the new position is reported; raising the maximum while the position stays at 0
        // runs no handler.
        QCOMPARE(changes, QList<int>{300});
        QVERIFY(!bar.SetMax(32768));
        QVERIFY(!bar.SetMax(-1));
        QCOMPARE(bar.Max(), 32767); // a refused maximum keeps the old one
        QVERIFY(!bar.SetMax(32767.5)); // halves go to the even neighbour, here 32768
        QCOMPARE(bar.Max(), 32767);
        // Here the even neighbour of the half is the lower one, so 2.5 gives 2, while 32767.5 went
        // up to 32768 and out of range.
        QVERIFY(bar.SetMax(2.5));
        QCOMPARE(bar.Max(), 2);
        QCOMPARE(bar.Value(), 2); // the position drops to the new maximum
        // The drop from 300 to 2 came from SetMax, yet the handler hears of it just as it does
        // after SetValue. The main window's picture relies on this to follow a shrinking range.
        QCOMPARE(changes, (QList<int>{300, 2}));
        QVERIFY(!bar.SetValue(3));
        QVERIFY(!bar.SetValue(-1));
        QCOMPARE(bar.Value(), 2);
        QCOMPARE(changes, (QList<int>{300, 2})); // a refused position reaches no handler
    }

    void tabStripCountsFromOneAndClicksOnChange()
    {
        TwipsHost host;
        auto* widget = new TabStripWidget(&host);
        widget->setTabs({QStringLiteral("Input"), QStringLiteral("Output"), QStringLiteral("Preview")});
        TabStrip strip(widget, host);
        int clicks = 0;
        strip.onClick([&] { ++clicks; });
        QCOMPARE(strip.selectedIndex(), 0);
        strip.select(0);
        QCOMPARE(clicks, 0); // selecting the selected tab runs nothing
        strip.select(2);
        QCOMPARE(clicks, 1);
        QCOMPARE(strip.selectedIndex(), 2);
        // The indexes run from 0 to 2 for the three tabs, so 3 is the first one past the end.
        QVERIFY(!strip.select(3));
        QVERIFY(!strip.select(-1));
        QCOMPARE(strip.selectedIndex(), 2);
        // Neither refused index ran the click handler.
        QCOMPARE(clicks, 1);
    }

    void statusBarPanelsCountFromOne()
    {
        TwipsHost host;
        StatusBar bar(new QStatusBar(&host), host, {100, 0});
        QVERIFY(bar.SetPanelText(2, QStringLiteral("Texture created")));
        QCOMPARE(bar.PanelText(2).value(), QStringLiteral("Texture created"));
        // An existing panel without text gives an empty string, while a panel that does not exist
        // gives no value at all, as checked for 3 below.
        QCOMPARE(bar.PanelText(1).value(), QString());
        // The refusal says why, in the log the window's steps write to.
        QTest::ignoreMessage(QtWarningMsg, "status panel refused: 0 of 2");
        // The expected message has to be announced before this call; the test also fails if the
        // warning never comes.
        QVERIFY(!bar.SetPanelText(0, QStringLiteral("lost")));
        QVERIFY(!bar.SetPanelText(3, QStringLiteral("lost")));
        QVERIFY(!bar.PanelText(3));
        QCOMPARE(bar.PanelText(2).value(), QStringLiteral("Texture created")); // nothing else took the text
    }
};

QTEST_MAIN(FormsTest)
#include "forms_test.moc"

// The forms layer on its own: places in twips, picture boxes, scroll bars, tab strip,
// status bar; and the tiling painter as the boxes and the endless view use it.
#include "ui/forms/picture_box.h"
#include "ui/forms/scroll_bar.h"
#include "ui/forms/shape.h"
#include "ui/forms/shown_picture.h"
#include "ui/forms/status_bar.h"
#include "ui/forms/tab_strip.h"
#include "ui/tiled_view.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

using namespace tess;
using namespace tess::forms;

namespace {

// A window counting in twips, as the main window does.
class TwipsHost : public QWidget, public Container {
public:
    // Children placed in this host therefore have their places divided by 15 to reach pixels.
    double unitsPerPixel() const override { return kTwipsPerPixel; }
};

// Callers pass colours with full alpha, so that pixels read back from a grab compare equal to
// them.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Sets the property before the control object is constructed round the widget, which takes its
// first place from it. The widget is returned so that the call can be nested; callers cast it back
// to its own type.
QWidget* placed(QWidget* widget, const QRectF& place)
{
    widget->setProperty("place", place);
    return widget;
}

// Pixels the screen shows exactly at any depth: 8-bit values stretched to 16 bits
// (v * 257), and with alpha, every third pixel wholly clear and the rest opaque.
QImage tilePicture(int width, int height, QImage::Format format)
{
    // Drawn at 16 bits a channel and converted at the end, so one set of values serves the tested
    // formats.
    QImage picture(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The one-pixel image exists just to ask whether the format has alpha. The clear
            // pixels run diagonally: x = 0, 3, 6 in row 0 and x = 1, 4, 7 in row 1.
            const bool clear = QImage(1, 1, format).hasAlphaChannel() && (x + 2 * y) % 3 == 0;
            // The factors make neighbours differ, so a tile shifted by one pixel shows up. Pixel
            // (2, 1) gets 85, 81, 11.
            picture.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y + 9) % 256,
                                               clear ? 0 : 255));
        }
    return picture.convertToFormat(format);
}

// The % of C++ keeps the sign of the dividend, so -1 % 5 is -1; adding n and reducing again gives
// 4. Needs n above zero.
int Mod(int a, int n) { return ((a % n) + n) % n; }

// Rounds down also left of the origin: -1 by 2 gives -1, where plain division would give 0 and
// make the pixel at the origin too wide.
int FloorDiv(int a, int n) { return (a - Mod(a, n)) / n; }

// The screen pixel `at` of a tiling whose first tile has its top left at `origin`, each
// picture pixel `zoom` screen pixels wide: the picture pixel at the offset modulo the
// picture's size; where that is clear, the checkerboard's square, counted from the origin.
QRgb Tiled(const QImage& picture, QPoint at, QPoint origin, int zoom)
{
    const QPoint offset = at - origin;
    // Screen pixels are first grouped by zoom, then wrapped to the picture. At zoom 2, offsets 0
    // and 1 both read picture pixel 0.
    const QColor colour = picture.pixelColor(Mod(FloorDiv(offset.x(), zoom), picture.width()),
                                             Mod(FloorDiv(offset.y(), zoom), picture.height()));
    // Squares are 8 screen pixels wide whatever the zoom, as zoom does not enter here: grey at
    // offset (0, 0), white at (8, 0), grey again at (8, 8).
    if (colour.alpha() == 0)
        return (Mod(offset.x(), 16) < 8) == (Mod(offset.y(), 16) < 8) ? qRgb(0xCC, 0xCC, 0xCC) : qRgb(0xFF, 0xFF, 0xFF);
    return qRgb(colour.red(), colour.green(), colour.blue());
}

// Whole and in a part that starts between tiles, as a repaint of part of the widget does.
void CompareShots(QWidget& widget, const std::function<QRgb(QPoint)>& expected)
{
    // The second part starts at neither a tile nor a checkerboard edge, so a painter that counted
    // from the repainted part instead of the widget would fail.
    for (const QRect part : {widget.rect(), QRect(13, 7, 61, 45)}) {
        const QImage shot = widget.grab(part).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), part.size());
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // The shot's own coordinates start at 0, so the part's corner is added before the
                // expected colour is looked up.
                const QPoint at = part.topLeft() + QPoint(x, y);
                const QRgb want = expected(at);
                // An expected 0 means that the pixel is not checked. It cannot be mistaken for
                // black, because qRgb sets the alpha and gives 0xff000000.
                if (want != 0 && shot.pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2: %3, not %4")
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(shot.pixel(x, y), 0, 16)
                                         .arg(want, 0, 16)));
            }
    }
}

} // namespace

// Builds single controls of the forms layer on a bare host that counts in twips and checks them
// without the main window. A control object wraps a Qt widget; its units come from the container
// passed with it, and its starting place from a property set on the widget beforehand. Painting is
// tested by grabbing a widget and comparing its pixels with a tiling worked out independently by
// the helpers above, so box and endless view are held to the same rule. Refused calls return false
// and must leave the earlier state as it was.
class FormsTest : public QObject {
    Q_OBJECT

private slots:
    void placesMapToPixelsByTheirEdges_data()
    {
        QTest::addColumn<QRectF>("place");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("whole pixels") << QRectF(315, 735, 1995, 1560) << QRect(21, 49, 133, 104);
        // Both edges are rounded, and the width is their difference: 1470 / 15 = 98 and 1720 / 15
        // = 114.67, so 115, which gives 17 pixels.
        QTest::newRow("a 250-twip scroll bar") << QRectF(1470, 90, 250, 645) << QRect(98, 6, 17, 43);
        // The right edge is 1470 twips, pixel 98, exactly where the bar of the row above starts.
        // Rounding the edges and not the width keeps neighbours free of gaps.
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
        QCOMPARE(shape.Left(), place.x());
        // The control keeps the twips it was given; 250 must not come back as 17 * 15 = 255.
        QCOMPARE(shape.Width(), place.width());
    }

    void negativeSizeIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("width") << -1.0 << 100.0;
        QTest::newRow("height") << 100.0 << -0.5;
        QTest::newRow("both") << -300.0 << -300.0;
        // Comparisons with a NaN are false, so a test for width < 0 alone would let it through.
        QTest::newRow("not a number") << qQNaN() << 100.0;
    }
    void negativeSizeIsRefusedAndChangesNothing()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        TwipsHost host;
        Shape shape(static_cast<ShapeWidget*>(placed(new ShapeWidget(&host), {30, 45, 600, 300})), host);
        const QRect pixels = shape.widget()->geometry();
        // The position in this call is valid, yet it must not be taken over either: a move applies
        // as a whole or not at all.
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
        // Set before the PictureBox is made from the widget, like the place in other tests.
        widget->setProperty("autoSize", true);
        PictureBox box(widget, host);
        box.SetPicture(filled(300, 200, 0xff102030));
        // 300 pixels * 15 = 4500 twips.
        QCOMPARE(box.Width(), 4500.0);
        QCOMPARE(box.Height(), 3000.0);
        box.SetBorderStyle(BorderStyle::FixedSingle);
        box.SetPicture(filled(10, 10, 0xff000000));
        // 10 + 2 * 2 = 14 pixels outside, while the inner area stays at the picture's 10 pixels,
        // or 150 twips.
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
        // Grabs afresh at each call, so the checks after the move see the new size.
        const auto shown = [&] { return box.widget()->grab().toImage(); };
        QCOMPARE(shown().size(), QSize(10, 10));
        // (3, 3) is the last pixel of the 4 x 4 picture and (4, 4) the first beyond it, so
        // together they fix its edge.
        QCOMPARE(shown().pixel(3, 3), 0xffff0000u); // the picture lies at the top left
        QCOMPARE(shown().pixel(4, 4), 0xff000000u); // the background around it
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
        QImage picture(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                picture.setPixel(x, y, qRgb(x * 50, y * 80, 7));
        // Counts the tiles in each direction: 3 gives 3 across and 3 down, or 15 x 9 pixels from a
        // 5 x 3 picture. Here it is set before the picture; another test sets it afterwards.
        box.SetTiles(3);
        box.SetPicture(picture);
        QCOMPARE(box.Width(), 15 * 15.0); // the box takes the size of the tiling
        QCOMPARE(box.Height(), 9 * 15.0);
        const QImage shown = box.widget()->grab().toImage();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 15; ++x)
                QCOMPARE(shown.pixel(x, y), picture.pixel(x % 5, y % 3));
    }

    void boxLaysItsTilesFromItsTopLeft_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("border");
        QTest::newRow("3 x 3, 16-bit") << QImage::Format_RGBX64 << QSize(23, 17) << 3 << 1 << false;
        QTest::newRow("3 x 3, alpha") << QImage::Format_ARGB32 << QSize(23, 17) << 3 << 1 << false;
        // Three tiles of 26 pixels make 78, more than the 76 pixels inside the border, so this row
        // also covers a tiling that is cut off.
        QTest::newRow("3 x 3, 16-bit alpha, border") << QImage::Format_RGBA64 << QSize(19, 26) << 3 << 1 << true;
        QTest::newRow("3 x 3 at 200 %, alpha") << QImage::Format_ARGB32 << QSize(13, 9) << 3 << 2 << false;
        QTest::newRow("one, 8-bit") << QImage::Format_RGB32 << QSize(50, 40) << 1 << 1 << false;
        QTest::newRow("3 x 3 of one pixel") << QImage::Format_RGB32 << QSize(1, 1) << 3 << 1 << true;
    }
    // Inside the border the tiling from the top left, the background beyond it.
    void boxLaysItsTilesFromItsTopLeft()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(int, tiles);
        QFETCH(int, zoom);
        QFETCH(bool, border);
        TwipsHost host;
        // 1500 x 1200 twips are 100 x 80 pixels. Without autoSize the box keeps this size,
        // whatever the tiling needs.
        PictureBox box(static_cast<PictureBoxWidget*>(placed(new PictureBoxWidget(&host), {0, 0, 1500, 1200})), host);
        box.SetBackColor(Qt::black);
        if (border)
            box.SetBorderStyle(BorderStyle::FixedSingle);
        const QImage picture = tilePicture(size.width(), size.height(), format);
        box.SetPicture(picture);
        box.SetTiles(tiles);
        box.SetZoom(zoom);
        // With a border the tiles start inside it, so the expected colours count from this point
        // and not from the widget's corner.
        const QPoint origin = box.innerOrigin();
        const QRect tiling(origin, picture.size() * tiles * zoom); // the last row cut off
        CompareShots(*box.widget(), [&](QPoint at) -> QRgb {
            // A two-pixel frame on each side leaves 96 x 76 pixels. The frame's own pixels depend
            // on the style, so they are left unchecked.
            if (border && !QRect(origin, box.widget()->size() - 2 * QSize(2, 2)).contains(at))
                return 0; // the frame, the style's
            return tiling.contains(at) ? Tiled(picture, at, origin, zoom) : qRgb(0, 0, 0);
        });
    }

    void endlessViewLaysTheTilesAtItsPan_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("halfOffset");
        QTest::addColumn<QPoint>("notches"); // of the wheel, down and (with Shift) sideways
        QTest::addColumn<QPoint>("offset");  // the picture pixel at the top left
        QTest::newRow("16-bit") << QImage::Format_RGBX64 << QSize(23, 17) << false << QPoint() << QPoint();
        // Half of 23 x 17 in whole numbers is 11 x 8.
        QTest::newRow("alpha, half offset") << QImage::Format_ARGB32 << QSize(23, 17) << true << QPoint() << QPoint(11, 8);
        // A notch pans by 48 pixels. Three sideways give 144, modulo 41 that is 21; one down gives
        // 48, modulo 30 that is 18.
        QTest::newRow("16-bit alpha, panned")
            << QImage::Format_RGBA64 << QSize(41, 30) << false << QPoint(3, 1) << QPoint(3 * 48 % 41, 48 % 30);
        // Pan and half offset add up before the wrap: (48 + 20) modulo 41 = 27 across and (96 +
        // 15) modulo 30 = 21 down.
        QTest::newRow("panned and half offset")
            << QImage::Format_RGB32 << QSize(41, 30) << true << QPoint(1, 2) << QPoint((48 + 20) % 41, (96 + 15) % 30);
        // With a picture of one pixel any offset wraps to 0, so pan and half offset must change
        // nothing.
        QTest::newRow("one pixel") << QImage::Format_ARGB32 << QSize(1, 1) << true << QPoint(1, 1) << QPoint();
    }
    void endlessViewLaysTheTilesAtItsPan()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(bool, halfOffset);
        QFETCH(QPoint, notches);
        QFETCH(QPoint, offset);
        TiledView view;
        view.resize(150, 110);
        const QImage picture = tilePicture(size.width(), size.height(), format);
        view.setPicture(ShownPicture(picture));
        view.setHalfOffset(halfOffset);
        const auto turn = [&](int count, Qt::KeyboardModifiers keys) {
            for (int i = 0; i < count; ++i) {
                // A delta of 120 is one notch of a usual wheel, and the minus sign turns it
                // towards the user, which scrolls down. The event always has a vertical delta;
                // Shift alone makes the view pan sideways.
                QWheelEvent notch({5, 5}, view.mapToGlobal(QPointF(5, 5)), {}, {0, -120}, Qt::NoButton, keys,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(&view, &notch);
            }
        };
        turn(notches.y(), Qt::NoModifier);
        turn(notches.x(), Qt::ShiftModifier);
        // The first tile starts left of and above the view by the offset. The checkerboard counts
        // from there too, so it must follow the wrapped offset: 21 and the unwrapped 144 would put
        // its squares in different places.
        CompareShots(view, [&](QPoint at) { return Tiled(picture, at, -offset, 1); });
    }

    void scaleChangeKeepsChildrenWhereTheyAre()
    {
        TwipsHost host;
        PictureBox box(static_cast<PictureBoxWidget*>(placed(new PictureBoxWidget(&host), {0, 0, 1050, 870})), host);
        // The shape's container is the box and not the host, so its numbers follow the scale mode
        // of the box.
        Shape shape(static_cast<ShapeWidget*>(placed(new ShapeWidget(box.widget()), {45, 90, 645, 600})), box);
        const QRect before = shape.widget()->geometry();
        box.SetScaleMode(ScaleMode::Pixel);
        // The same place in new units: 45, 90, 645 and 600 twips divided by 15. The numbers change
        // and the pixels do not.
        QCOMPARE(QRectF(shape.Left(), shape.Top(), shape.Width(), shape.Height()), QRectF(3, 6, 43, 40));
        QCOMPARE(shape.widget()->geometry(), before);
        QCOMPARE(box.ScaleWidth(), 70.0);
    }

    void scrollBarKeepsWholeMaximums()
    {
        TwipsHost host;
        auto* widget = new QScrollBar(Qt::Horizontal, &host);
        ScrollBar bar(widget, host);
        QCOMPARE(widget->singleStep(), ScrollBar::kSmallStep);
        QCOMPARE(widget->pageStep(), 1);
        // 300.5 becomes 300 and, further down, 2.5 becomes 2; rounding halves up would give 301
        // and 3.
        bar.SetPage(300.5); // halves go to the even neighbour
        QCOMPARE(widget->pageStep(), 300);
        // A page of 0 is raised to 1, the smallest step the bar takes.
        bar.SetPage(0);
        QCOMPARE(widget->pageStep(), 1);
        QList<int> changes;
        // Collects the reported positions, so the test sees both which changes were reported and
        // that refusals were not.
        bar.onChange([&](int position) { changes << position; });

        QVERIFY(bar.SetMax(32768));
        // The largest int is still accepted; the next number, given as a double further down, no
        // longer fits and is refused.
        QVERIFY(bar.SetMax(2147483647));
        QVERIFY(bar.SetValue(300));
        QCOMPARE(changes, QList<int>{300});
        QVERIFY(!bar.SetMax(2147483648.0));
        QVERIFY(!bar.SetMax(-1));
        QCOMPARE(bar.Max(), 2147483647); // a refused maximum keeps the old one
        QVERIFY(bar.SetMax(2.5));
        QCOMPARE(bar.Max(), 2);
        QCOMPARE(bar.Value(), 2); // the position drops to the new maximum
        // Lowering the maximum moved the position from 300 to 2, and that move is reported like
        // any other. The changes of maximum that left the position alone reported nothing.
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
        // The index counts from 0: three tabs take 0 to 2, and 3 and -1 are refused.
        QCOMPARE(strip.selectedIndex(), 0);
        strip.select(0);
        QCOMPARE(clicks, 0); // selecting the selected tab runs nothing
        strip.select(2);
        // A selection made by code runs the click handler too, just once for the change.
        QCOMPARE(clicks, 1);
        QCOMPARE(strip.selectedIndex(), 2);
        QVERIFY(!strip.select(3));
        QVERIFY(!strip.select(-1));
        QCOMPARE(strip.selectedIndex(), 2);
        QCOMPARE(clicks, 1);
    }

    void statusBarPanelsCountFromOne()
    {
        TwipsHost host;
        // Two entries make two panels, which are numbered 1 and 2.
        StatusBar bar(new QStatusBar(&host), host, {100, 0});
        QVERIFY(bar.SetPanelText(2, QStringLiteral("Texture created")));
        // The text comes back as an optional: a panel that exists but is empty gives an empty
        // string, while a number out of range gives no value at all.
        QCOMPARE(bar.PanelText(2).value(), QStringLiteral("Texture created"));
        QCOMPARE(bar.PanelText(1).value(), QString());
        // The refusal says why, in the log the window's steps write to.
        QTest::ignoreMessage(QtWarningMsg, "status panel refused: 0 of 2");
        // The message expected above must really arrive, or the test fails; so this checks the
        // logged reason along with the refusal.
        QVERIFY(!bar.SetPanelText(0, QStringLiteral("lost")));
        QVERIFY(!bar.SetPanelText(3, QStringLiteral("lost")));
        QVERIFY(!bar.PanelText(3));
        QCOMPARE(bar.PanelText(2).value(), QStringLiteral("Texture created")); // nothing else took the text
    }
};

QTEST_MAIN(FormsTest)
#include "forms_test.moc"

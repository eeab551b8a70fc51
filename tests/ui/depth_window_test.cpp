// Pictures kept whole in the window: a 16-bit or transparent picture opens, makes its
// texture and saves at its depth with its alpha; the status bar names what it keeps;
// clear pixels show over the checkerboard; the screen gets one 8-bit copy of each.
#include "form_fixture.h"
#include "ui/tiled_view.h"

#include <QTest>

using namespace tess;
using namespace tess::test;

namespace {

// Samples that no 8-bit picture has (not multiples of 257), and with alpha, a clear
// band on the left, a half-clear one and opaque pixels.
QImage heldPicture(QImage::Format format)
{
    QImage wide(40, 30, QImage::Format_RGBA64);
    for (int y = 0; y < wide.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(wide.scanLine(y));
        for (int x = 0; x < wide.width(); ++x) {
            row[4 * x + 0] = quint16(x * 1601 + 7);
            row[4 * x + 1] = quint16(y * 2111 + 3);
            row[4 * x + 2] = quint16((x * y * 97 + 11) % 65536);
            row[4 * x + 3] = quint16(x < 16 ? 0 : x < 24 ? 32771 : 65535);
        }
    }
    return wide.convertToFormat(format);
}

} // namespace

class DepthWindowTest : public QObject {
    Q_OBJECT

private slots:
    void pictureKeepsItsDepthFromOpenToSave_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QString>("traits");
        QTest::newRow("8-bit") << QImage::Format_RGB32 << "";
        QTest::newRow("8-bit alpha") << QImage::Format_ARGB32 << ", alpha";
        QTest::newRow("16-bit") << QImage::Format_RGBX64 << ", 16-bit";
        QTest::newRow("16-bit alpha") << QImage::Format_RGBA64 << ", 16-bit, alpha";
        QTest::newRow("16-bit grey") << QImage::Format_Grayscale16 << ", 16-bit";
    }
    void pictureKeepsItsDepthFromOpenToSave()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QString, traits);
        const QImage input = heldPicture(format);
        Fixture f;
        f.openPicture(input);
        const QImage& opened = f.input();
        QCOMPARE(opened.format(), format);
        QCOMPARE(opened, input);
        QCOMPARE(f.c().statusBar.PanelText(1).value(), QStringLiteral("Size: 40 x 30") + traits);

        f.c().resize->setCheckState(Qt::Checked);
        f.c().outputWidth->setText(QStringLiteral("50"));
        f.c().outputHeight->setText(QStringLiteral("20"));
        f.create();
        const QImage texture = f.texture();
        QCOMPARE(texture.format(), format);
        QCOMPARE(texture.size(), QSize(50, 20));
        // What was made is shown on the "Output" tab; the other tabs keep the selection's.
        QCOMPARE(f.c().tabs.selectedIndex(), int(Pane::Output));
        QCOMPARE(f.c().statusBar.PanelText(1).value(), QStringLiteral("Size: 50 x 20") + traits);
        f.c().tabs.select(int(Pane::Input));
        QCOMPARE(f.c().statusBar.PanelText(1).value(), QStringLiteral("Size: 40 x 30") + traits);
        f.c().tabs.select(int(Pane::Output));
        QCOMPARE(f.c().statusBar.PanelText(1).value(), QStringLiteral("Size: 50 x 20") + traits);
        QVERIFY(texture != input); // the default strengths blend the edges

        // Read back by Qt's own reader, not the program's.
        const QString saved = f.files.filePath(QStringLiteral("texture.png"));
        f.answers << saved;
        f.save(u"PNG");
        QVERIFY(f.messages.empty());
        const QImage read(saved);
        QCOMPARE(read.convertToFormat(format), texture);
        QCOMPARE(read.depth() > 32 || read.format() == QImage::Format_Grayscale16, traits.contains("16-bit"));
        QCOMPARE(read.hasAlphaChannel(), traits.contains("alpha"));
    }

    // The clear band shows the checkerboard's two greys in squares of 8 screen pixels; the
    // opaque part shows its own colour.
    void clearPixelsShowOverTheCheckerboard()
    {
        Fixture f;
        f.openPicture(heldPicture(QImage::Format_ARGB32));
        QWidget* box = f.c().inputPicture.widget();
        const QImage shot = box->grab().toImage();
        QCOMPARE(f.c().inputPicture.Zoom(), 1.0);
        QCOMPARE(box->size(), QSize(40, 30)); // no border: picture pixel = widget pixel
        const QRgb first = shot.pixel(3, 3), beside = shot.pixel(3 + 8, 3);
        QVERIFY(first != beside);
        for (QRgb square : {first, beside})
            QVERIFY2(square == qRgb(0xCC, 0xCC, 0xCC) || square == qRgb(0xFF, 0xFF, 0xFF),
                     qPrintable(QString::number(square, 16)));
        QCOMPARE(shot.pixel(3, 3 + 8), beside);
        QCOMPARE(shot.pixel(3 + 8, 3 + 8), first);
        const QRgb opaque = heldPicture(QImage::Format_ARGB32).pixel(30, 5);
        QCOMPARE(shot.pixel(30, 5), opaque);
    }

    // The 3 x 3 previews and the endless one draw from the document's screen copies,
    // however often the Preview tab is visited: no second copy of a 16-bit picture.
    void previewsShareTheOutputsScreenCopy()
    {
        const auto sameCopy = [](const QImage& a, const QImage& b) {
            return a.cacheKey() == b.cacheKey() && a.constBits() == b.constBits();
        };
        Fixture f;
        QVERIFY(f.showActive());
        f.openPicture(heldPicture(QImage::Format_RGBA64));
        f.create();
        const QImage texture = f.map().texture.screen;
        const QImage work = f.map().work.screen;
        QCOMPARE(texture.format(), QImage::Format_ARGB32_Premultiplied); // a copy for the screen, made once
        QVERIFY(texture.cacheKey() != f.texture().cacheKey());
        QVERIFY(sameCopy(f.c().texturePicture.Picture(), texture));
        f.c().tabs.select(int(Pane::Preview));
        QTest::mouseClick(f.c().endlessTiling.get(), Qt::LeftButton);
        const TiledView& tiled = f.form->tiledView();
        for (int visit = 0; visit < 2; ++visit) {
            f.c().tabs.select(int(Pane::Output));
            f.c().tabs.select(int(Pane::Preview));
            QVERIFY(tiled.isVisible());
            QVERIFY(sameCopy(tiled.picture(), texture));
            QVERIFY(sameCopy(f.c().seamlessTiles.Picture(), texture));
            QVERIFY(sameCopy(f.c().originalTiles.Picture(), work));
            f.c().showOriginal->click();
            QVERIFY(sameCopy(tiled.picture(), work));
        }
        const qint64 before = work.cacheKey();
        f.create(); // a new run: the view shows the new copy, the old one is let go
        QVERIFY(sameCopy(tiled.picture(), f.map().work.screen));
        QVERIFY(tiled.picture().cacheKey() != before);
    }
};

QTEST_MAIN(DepthWindowTest)
#include "depth_window_test.moc"

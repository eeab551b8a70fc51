// The texture run: "Create Texture" from the selection to the texture and the tiles.
#include "form_fixture.h"

#include "engine/blend_reference.h"
#include "imageio/picture_views.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cstring>
#include <random>

using namespace tess;
using namespace tess::test;

namespace {

QImage noise(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    return image;
}

// The texture the blend formula gives for a work picture, computed independently.
QImage expectedTexture(const QImage& work, int strengthV, int strengthH, bool top, bool left)
{
    BottomUpPixels pixels = bottomUpPixelsOf(viewOf(work));
    referenceBlend(pixels, strengthV, strengthH, top ? VerticalEdge::Top : VerticalEdge::Bottom,
                   left ? HorizontalEdge::Left : HorizontalEdge::Right);
    const std::vector<Bgrx> rows = topDownPixelsOf(pixels);
    QImage texture(work.size(), QImage::Format_RGB32);
    for (int y = 0; y < work.height(); ++y)
        std::memcpy(texture.scanLine(y), &rows[std::size_t(y) * std::size_t(work.width())],
                    std::size_t(work.width()) * sizeof(Bgrx));
    return texture;
}

struct RunFixture : Fixture {
    explicit RunFixture(const QImage& input = noise(400, 300, 7))
    {
        openPicture(input);
        select(QRectF(20, 10, 256, 256));
    }
    void resizeTo(const QString& width, const QString& height)
    {
        c().resize->setCheckState(Qt::Checked);
        c().outputWidth->setText(width);
        c().outputHeight->setText(height);
    }
    void run() { QTest::mouseClick(c().createTexture.get(), Qt::LeftButton); }
    QImage work() { return c().workPicture.Picture(); }
    QImage texture() { return c().texturePicture.Picture(); }
    QString panel(int index) { return c().statusBar.PanelText(index); }
};

bool columnsEqual(const QImage& image, int a, int b)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(a, y) != image.pixel(b, y))
            return false;
    return true;
}

bool rowsEqual(const QImage& image, int a, int b)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, a) != image.pixel(x, b))
            return false;
    return true;
}

} // namespace

class TextureRunTest : public QObject {
    Q_OBJECT

private slots:
    void startSettingsBlendTheRightAndBottomBands()
    {
        RunFixture f;
        f.run();
        const QImage work = f.work();
        const QImage texture = f.texture();
        QCOMPARE(work, f.c().inputPicture.Picture().copy(20, 10, 256, 256));
        QCOMPARE(texture.size(), QSize(256, 256));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (x < 256 - 32 && y < 256 - 32)
                    QCOMPARE(texture.pixel(x, y), work.pixel(x, y));
        QVERIFY(columnsEqual(texture, 0, 255));
        QVERIFY(rowsEqual(texture, 0, 255));
        QCOMPARE(texture, expectedTexture(work, 25, 25, false, false));
        QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
        QCOMPARE(f.panel(1), QStringLiteral("Size: 256 x 256"));
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(f.c().texturePicture.Visible());
    }

    void everyEdgeCombinationMeetsWithoutASeam_data()
    {
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("left");
        QTest::newRow("Top, Left") << true << true;
        QTest::newRow("Top, Right") << true << false;
        QTest::newRow("Bottom, Left") << false << true;
        QTest::newRow("Bottom, Right") << false << false;
    }
    void everyEdgeCombinationMeetsWithoutASeam()
    {
        QFETCH(bool, top);
        QFETCH(bool, left);
        RunFixture f;
        f.select(QRectF(5, 7, 101, 77));
        (top ? f.c().topEdge : f.c().bottomEdge)->click();
        (left ? f.c().leftEdge : f.c().rightEdge)->click();
        f.c().verticalStrength->setValue(60);
        f.c().horizontalStrength->setValue(90);
        f.run();
        const QImage texture = f.texture();
        QVERIFY(columnsEqual(texture, 0, texture.width() - 1));
        QVERIFY(rowsEqual(texture, 0, texture.height() - 1));
        QCOMPARE(texture, expectedTexture(f.work(), 60, 90, top, left));
        const QImage first = texture;
        f.run();
        QCOMPARE(f.texture(), first); // captured anew from the input, never from the texture
    }

    void workPictureSize_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("size");
        QTest::newRow("no resize") << false << "256" << "256" << QSize(100, 50);
        QTest::newRow("256 x 256") << true << "256" << "256" << QSize(256, 256);
        QTest::newRow("64 x 300") << true << "64" << "300" << QSize(64, 300);
        QTest::newRow("resize to 0 keeps the region") << true << "0" << "20" << QSize(100, 50);
    }
    void workPictureSize()
    {
        QFETCH(bool, resize);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, size);
        RunFixture f;
        f.select(QRectF(10, 20, 100, 50));
        if (resize)
            f.resizeTo(width, height);
        f.run();
        QCOMPARE(f.work().size(), size);
        QCOMPARE(f.texture().size(), size);
        QCOMPARE(f.c().texturePicture.ScaleWidth(), double(size.width()));
    }

    void greyResizeBoxMeansNoResize()
    {
        RunFixture f;
        f.select(QRectF(10, 20, 100, 50));
        f.resizeTo(QStringLiteral("256"), QStringLiteral("256"));
        f.c().resize->setCheckState(Qt::PartiallyChecked);
        f.run();
        QCOMPARE(f.texture().size(), QSize(100, 50));
    }

    void tilesShowBothPicturesThreeByThree()
    {
        RunFixture f;
        f.run();
        for (forms::PictureBox* tiles : {&f.c().originalTiles, &f.c().seamlessTiles}) {
            QCOMPARE(tiles->ScaleWidth(), 768.0);
            QCOMPARE(tiles->ScaleHeight(), 768.0);
        }
        const QImage original = f.c().originalTiles.Image();
        const QImage seamless = f.c().seamlessTiles.Image();
        for (int y = 0; y < 768; y += 37) {
            QCOMPARE(original.pixel(256, y), f.work().pixel(0, y % 256));
            QCOMPARE(seamless.pixel(256, y), f.texture().pixel(0, y % 256));
            QCOMPARE(seamless.pixel(767, y), f.texture().pixel(255, y % 256));
        }
    }

    void tabRules_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("from Input") << 1 << 2;
        QTest::newRow("from Output") << 2 << 2;
        QTest::newRow("from Preview") << 3 << 3;
    }
    void tabRules()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        RunFixture f;
        f.c().tabs.Select(before);
        f.run();
        QCOMPARE(f.c().tabs.SelectedIndex(), after);
    }

    void withoutAnInputTheRunAsksForOne()
    {
        Fixture f;
        const QString path = QDir::temp().filePath(QStringLiteral("tessellary-run-input.png"));
        noise(40, 30, 3).save(path, "PNG");
        f.answers << path; // the user opens a picture in the dialog
        f.c().createTexture->click();
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Information);
        QCOMPARE(f.messages[0].title, QStringLiteral("Tessellary"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Please select a input file"));
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        QCOMPARE(f.shared.InputName, path.toStdString());
        QVERIFY(f.c().texturePicture.Picture().isNull()); // no texture, even though a picture was opened
        QCOMPARE(f.c().tabs.SelectedIndex(), 1);
        QFile::remove(path);
    }

    void resizeLeavesTheClipboardAlone()
    {
        RunFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's words"));
        f.resizeTo(QStringLiteral("128"), QStringLiteral("64"));
        f.run();
        QCOMPARE(f.texture().size(), QSize(128, 64));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's words"));
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("message");
        const QRectF region(20, 10, 64, 64);
        const quint64 plenty = quint64(1) << 40;
        QTest::newRow("no width") << QRectF(20, 10, 0, 64) << "256" << "256" << plenty << "Width is not enough" << "";
        QTest::newRow("no height") << QRectF(20, 10, 64, 0) << "256" << "256" << plenty << "Height is not enough" << "";
        QTest::newRow("more pixels than a transfer takes")
            << region << "30000" << "30000" << plenty << "" << "Output size is too large";
        QTest::newRow("eleven-digit width") << region << "99999999999" << "256" << plenty << ""
                                            << "Output size is too large";
        QTest::newRow("more than the memory left") << region << "2000" << "2000" << quint64(100'000'000) << ""
                                                   << "Output size is too large";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QRectF, selection);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(quint64, memory);
        QFETCH(QString, panel);
        QFETCH(QString, message);
        RunFixture f;
        f.run(); // a texture from before
        const QImage before = f.texture();
        f.select(selection); // the press clears the message panel
        f.resizeTo(width, height);
        f.availableMemory = memory;
        f.run();
        QCOMPARE(f.texture(), before);
        QCOMPARE(f.panel(2), panel);
        QCOMPARE(f.c().tabs.SelectedIndex(), 2);
        if (message.isEmpty()) {
            QVERIFY(f.messages.empty());
        } else {
            QCOMPARE(f.messages.size(), std::size_t(1));
            QCOMPARE(f.messages[0].icon, MessageIcon::Information);
            QCOMPARE(f.messages[0].title, QStringLiteral("Tessellary"));
            QCOMPARE(f.messages[0].text, message);
        }
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(TextureRunTest)
#include "texture_run_test.moc"

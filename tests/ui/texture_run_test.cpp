// The texture run: "Create Texture" from the selection to the texture and the tiles.
#include "form_fixture.h"

#include "address_space.h"
#include "allocation_faults.h"
#include "engine/blend_reference.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"

#include "engine/seam_meter.h"
#include "ui/seam_reading.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>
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
    void run() { create(); }
    // A run that makes a texture, and its reading shown: nothing is left on a worker.
    void runAndRead()
    {
        QSignalSpy read(form.get(), &FormMain::seamsShown);
        create();
        QTRY_COMPARE(read.size(), 1);
    }
    void chooseEdges(bool top, bool left, int strengthV, int strengthH)
    {
        (top ? c().topEdge : c().bottomEdge)->click();
        (left ? c().leftEdge : c().rightEdge)->click();
        c().verticalStrength->setValue(strengthV);
        c().horizontalStrength->setValue(strengthH);
    }
    QString panel(int index) { return c().statusBar.PanelText(index).value(); }
};

// The reading the Preview tab should show for a texture and its work picture, measured
// here and not through the runner.
QString readingOf(const QImage& work, const QImage& texture)
{
    return SeamReadingText(MeasureSeams(viewOf(work)), MeasureSeams(viewOf(texture)));
}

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
        QCOMPARE(work, f.input().copy(20, 10, 256, 256));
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
        f.chooseEdges(top, left, 60, 90);
        f.run();
        const QImage texture = f.texture();
        QVERIFY(columnsEqual(texture, 0, texture.width() - 1));
        QVERIFY(rowsEqual(texture, 0, texture.height() - 1));
        QCOMPARE(texture, expectedTexture(f.work(), 60, 90, top, left));
        const QImage first = texture;
        f.run();
        QCOMPARE(f.texture(), first); // captured anew from the input, never from the texture
    }

    // The shaded bands over the selection are exactly the columns and rows the run changes.
    void bandOverlayShowsWhatTheBlendChanges_data() { everyEdgeCombinationMeetsWithoutASeam_data(); }
    void bandOverlayShowsWhatTheBlendChanges()
    {
        QFETCH(bool, top);
        QFETCH(bool, left);
        RunFixture f;
        f.select(QRectF(5, 7, 101, 77));
        f.chooseEdges(top, left, 60, 30);
        const std::vector<QRectF> shading = f.c().selectionOutline.Shading();
        QCOMPARE(shading.size(), std::size_t(2));
        const QRect columns = QRectF(shading[0].x() * 101, 0, shading[0].width() * 101, 77).toRect();
        const QRect rows = QRectF(0, shading[1].y() * 77, 101, shading[1].height() * 77).toRect();
        f.run();
        const QImage work = f.work(), texture = f.texture();
        const auto changed = [&](int x, int y) { return work.pixel(x, y) != texture.pixel(x, y); };
        for (int x = 0; x < 101; ++x) {
            bool any = false; // in the rows the vertical pass leaves alone
            for (int y = 0; y < 77; ++y)
                any = any || (!rows.contains(0, y) && changed(x, y));
            QCOMPARE(any, columns.contains(x, 0));
        }
        for (int y = 0; y < 77; ++y) {
            bool any = false;
            for (int x = 0; x < 101; ++x)
                any = any || (!columns.contains(x, 0) && changed(x, y));
            QCOMPARE(any, rows.contains(0, y));
        }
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
        // What each preview pane paints is the picture laid 3 x 3, pixel for pixel.
        const std::pair<forms::PictureBox*, QImage> panes[] = {{&f.c().originalTiles, f.work()},
                                                               {&f.c().seamlessTiles, f.texture()}};
        for (const auto& [tiles, picture] : panes) {
            const QImage shown = tiles->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), QSize(768, 768));
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 768; ++x)
                    if (shown.pixel(x, y) != picture.pixel(x % 256, y % 256))
                        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }

    void tabRules_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("from Input") << 0 << 1;
        QTest::newRow("from Output") << 1 << 1;
        QTest::newRow("from Preview") << 2 << 2;
    }
    void tabRules()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        RunFixture f;
        f.c().tabs.select(before);
        f.run();
        QCOMPARE(f.c().tabs.selectedIndex(), after);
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
        f.settle();
        QCOMPARE(f.shared.inputName, path.toStdString());
        QVERIFY(f.texture().isNull()); // no texture, even though a picture was opened
        QCOMPARE(f.c().tabs.selectedIndex(), 0);
        QFile::remove(path);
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
        QTest::newRow("more than the memory left") << region << "5000" << "5000" << quint64(100'000'000) << ""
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
        QCOMPARE(f.c().tabs.selectedIndex(), 1);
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

    void runOnAWorkerKeepsTheWindowLive()
    {
        RunFixture f;
        f.resizeTo(QStringLiteral("4000"), QStringLiteral("4000"));
        QSignalSpy finished(f.form.get(), &FormMain::runFinished);
        QVERIFY(f.showActive()); // so the status bar is laid out
        const QLabel* zoom = f.form->findChild<QLabel*>(QStringLiteral("Panel3"));
        const QRect zoomPlace = zoom->geometry();
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        QVERIFY(f.form->busy());
        QCOMPARE(f.panel(2), QStringLiteral("Processing, please wait..."));
        QVERIFY(f.c().statusBar.ProgressShown());
        QCOMPARE(f.form->cursor().shape(), Qt::WaitCursor);
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; }); // the window's own events still run
        QTRY_VERIFY(ticked);
        const QWidget* bar = f.form->findChild<QWidget*>(QStringLiteral("Progress"));
        QTRY_VERIFY(bar->geometry().left() > 0); // the status bar laid out again
        QCOMPARE(zoom->geometry(), zoomPlace); // the bar takes its room from the message panel
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton); // no second run meanwhile
        f.settle();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(f.texture().size(), QSize(4000, 4000));
        QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
        QVERIFY(!f.c().statusBar.ProgressShown());
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }

    // A save asked for while the texture is made waits for it, and says so; the file
    // holds the new texture.
    void aSaveDuringTheRunWaitsAndSaysSo()
    {
        RunFixture f;
        f.resizeTo(QStringLiteral("2000"), QStringLiteral("1000"));
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        QVERIFY(f.form->busy());
        const QString saved = f.files.filePath(QStringLiteral("waited.png"));
        f.answers << saved;
        emit f.form->commandBars().Execute(Command::SaveTexture, FindSaveFormat(u"PNG"));
        QCOMPARE(f.panel(2), QStringLiteral("Processing, please wait... then saving"));
        f.settle();
        QVERIFY(f.messages.empty());
        const QImage read(saved);
        QCOMPARE(read.size(), QSize(2000, 1000));
    }

    void escapeStopsTheRunAndKeepsTheOldTexture()
    {
        RunFixture f;
        QVERIFY(f.showActive());
        f.run();
        const QImage before = f.texture();
        f.resizeTo(QStringLiteral("4000"), QStringLiteral("4000"));
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        QVERIFY(f.form->busy()); // still resampling: the stop comes after that slice
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QCOMPARE(f.panel(2), QStringLiteral("Stopping, please wait..."));
        QTest::keyClick(f.form.get(), Qt::Key_Escape); // said once
        QCOMPARE(f.panel(2), QStringLiteral("Stopping, please wait..."));
        f.settle();
        QCOMPARE(f.texture(), before);
        QCOMPARE(f.panel(2), QStringLiteral("Texture not created"));
        QVERIFY(f.messages.empty()); // the user stopped it: nothing to tell
        QTest::keyClick(f.form.get(), Qt::Key_Escape); // nothing to stop: nothing said
        QCOMPARE(f.panel(2), QStringLiteral("Texture not created"));
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }

    // Taller than a widget can be: the texture is read from the picture, never through
    // a widget, and every row of it is made.
    void tallTextureKeepsEveryRow()
    {
        RunFixture f;
        f.select(QRectF(0, 0, 3, 40));
        f.resizeTo(QStringLiteral("1"), QStringLiteral("9000000"));
        f.run();
        QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
        const QImage input = noise(400, 300, 7);
        TextureSettings settings;
        settings.resize = true;
        settings.outputWidth = 1;
        settings.outputHeight = 9000000;
        const Result<TexturePictures> expected =
            MakeTexturePictures(input, PlanTexture(400, 300, {0, 0, 3, 40}, settings), settings);
        QVERIFY(expected);
        QCOMPARE(f.texture(), expected.value.texture);
        QCOMPARE(f.work(), expected.value.work);
    }

    // A run that finds no memory on the way (here the blend's weights, 64 bytes a column
    // of a band 1000 wide) is told in a message; one stopped by Esc is told nothing.
    void failedRunIsToldAndAStoppedOneIsNot()
    {
        RunFixture f;
        QVERIFY(f.showActive());
        f.runAndRead();
        const QImage before = f.texture();
        f.chooseEdges(false, false, 25, 100);
        f.resizeTo(QStringLiteral("2000"), QStringLiteral("2000"));
        {
            const AllocationFault fault = AllocationFault::FromSize(32 << 10);
            f.run();
            QVERIFY(fault.hit());
        }
        QCOMPARE(f.texture(), before);
        QCOMPARE(f.panel(2), QStringLiteral("Texture not created"));
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Error\uFF1A7\uFF1AOut of memory")); // the window's own words

        f.resizeTo(QStringLiteral("4000"), QStringLiteral("4000"));
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        QVERIFY(f.form->busy());
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        f.settle();
        QCOMPARE(f.texture(), before);
        QCOMPARE(f.panel(2), QStringLiteral("Texture not created"));
        QCOMPARE(f.messages.size(), std::size_t(1)); // only the failure's
    }

    // The texture is shown as soon as it is made, the old reading gone with the old
    // texture; the new reading follows, and Esc meanwhile has no run to stop.
    void textureIsShownBeforeItsReading()
    {
        RunFixture f;
        QVERIFY(f.showActive());
        f.runAndRead();
        const QString before = f.c().seamReading->text();
        QSignalSpy read(f.form.get(), &FormMain::seamsShown);
        QVERIFY(!before.isEmpty());

        f.resizeTo(QStringLiteral("3000"), QStringLiteral("3000"));
        bool shown = false;
        connect(f.form.get(), &FormMain::runFinished, this, [&] {
            shown = true;
            QCOMPARE(f.texture().size(), QSize(3000, 3000));
            QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
            QCOMPARE(read.size(), 0); // the reading comes after
            QVERIFY(f.c().seamReading->text().isEmpty());
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
        });
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        f.settle();
        QVERIFY(shown);
        QTRY_COMPARE(read.size(), 1);
        QCOMPARE(f.c().seamReading->text(), readingOf(f.work(), f.texture()));
        QVERIFY(f.c().seamReading->text() != before);
        QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
        QVERIFY(f.messages.empty());
    }

    // A press as soon as a large texture is shown makes a small one while the large one
    // is still read: every reading shown is the shown texture's, the last the small one's.
    void aReadingOfAnOldRunNeverLandsOnANewTexture()
    {
        RunFixture f;
        QVERIFY(f.showActive());
        f.resizeTo(QStringLiteral("4000"), QStringLiteral("4000"));
        int runs = 0;
        connect(f.form.get(), &FormMain::runFinished, this, [&] {
            if (++runs > 1)
                return;
            f.resizeTo(QStringLiteral("64"), QStringLiteral("48"));
            QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        });
        QStringList mismatched;
        int readings = 0;
        connect(f.form.get(), &FormMain::seamsShown, this, [&] {
            ++readings;
            if (f.c().seamReading->text() != readingOf(f.work(), f.texture()))
                mismatched << f.c().seamReading->text();
        });
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
        QTRY_COMPARE(runs, 2);
        f.settle();
        QTRY_VERIFY(readings > 0 && f.c().seamReading->text() == readingOf(f.work(), f.texture()));
        QCOMPARE(f.texture().size(), QSize(64, 48));
        QTest::qWait(200); // long enough for the large texture's reading to have ended
        QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(QStringLiteral(" | "))));
        QCOMPARE(f.c().seamReading->text(), readingOf(f.work(), f.texture()));
    }

    // A new picture before the reading arrives: the reading is dropped.
    void aNewPictureDropsTheReadingUnderWay()
    {
        RunFixture f;
        QVERIFY(f.showActive());
        f.resizeTo(QStringLiteral("4000"), QStringLiteral("4000"));
        const QImage pasted = noise(50, 40, 3);
        QSignalSpy read(f.form.get(), &FormMain::seamsShown);
        connect(f.form.get(), &FormMain::runFinished, this, [&] {
            QGuiApplication::clipboard()->setImage(pasted);
            emit f.form->commandBars().Execute(Command::PasteFromClipboard);
        });
        f.run();
        QCOMPARE(f.input().size(), pasted.size());
        QTest::qWait(300); // long enough for the reading to have ended
        QCOMPARE(read.size(), 0);
        QVERIFY(f.c().seamReading->text().isEmpty());
        QCOMPARE(f.texture().size(), QSize(4000, 4000)); // the texture stays
    }

    // A texture whose reading finds no memory (the meter's rows, 16 bytes a column at the
    // least, where the run's largest allocation is the blend's weights of a band 300 wide)
    // stays shown; the missing reading is told in the run's words.
    void aFailedReadingIsToldAndTheTextureStays()
    {
        RunFixture f(noise(3000, 200, 9));
        QVERIFY(f.showActive());
        f.select(QRectF(0, 0, 3000, 200));
        f.chooseEdges(true, true, 10, 10);
        QSignalSpy read(f.form.get(), &FormMain::seamsShown);
        {
            const AllocationFault fault = AllocationFault::FromSize(40 << 10);
            f.run();
            QTRY_COMPARE(f.messages.size(), std::size_t(1));
            QVERIFY(fault.hit());
        }
        QCOMPARE(f.messages[0].text, QStringLiteral("Error\uFF1A7\uFF1AOut of memory"));
        QCOMPARE(f.texture().size(), QSize(3000, 200));
        QCOMPARE(f.panel(2), QStringLiteral("Texture created"));
        QCOMPARE(read.size(), 0);
        QVERIFY(f.c().seamReading->text().isEmpty());
    }

#ifdef Q_OS_LINUX
    // The new pictures cannot be had: the old texture stays and the run says so.
    void failedAllocationKeepsTheOldTexture()
    {
        if (kAddressSanitizer)
            QSKIP("AddressSanitizer reserves more address space than any limit leaves");
        RunFixture f;
        f.runAndRead(); // also starts the worker threads while memory is plentiful
        const QImage before = f.texture();
        f.resizeTo(QStringLiteral("8000"), QStringLiteral("8000")); // 2 x 256 MB
        {
            const AddressSpaceRoom room(300u << 20);
            f.run();
        }
        QCOMPARE(f.texture(), before);
        QCOMPARE(f.panel(2), QStringLiteral("Texture not created"));
        QCOMPARE(f.messages.size(), std::size_t(1));
        QVERIFY(f.messages[0].text.contains(QStringLiteral("Out of memory")));
    }
#endif
};

QTEST_MAIN(TextureRunTest)
#include "texture_run_test.moc"

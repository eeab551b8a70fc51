// The method choice in the window: "Method:" picks how the run makes the edges meet, the
// fields and the band overlay follow it, and the Preview tab shows the seam meter.
#include "form_fixture.h"

#include "engine/seam_meter.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"
#include "ui/seam_reading.h"

#include <QFontMetrics>
#include <QTest>
#include <random>

using namespace tess;
using namespace tess::test;

namespace {

// Light falling across the picture, with grain: its edges disagree, as a photo's do.
QImage slopedPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grain = int(random() % 31) - 15;
            const int light = 60 + 120 * x / width + 50 * y / height + grain;
            image.setPixel(x, y, qRgb(std::clamp(light, 0, 255), std::clamp(light - 30, 0, 255), std::clamp(light / 2, 0, 255)));
        }
    return image;
}

} // namespace

class TextureMethodsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void eachMethodMakesItsTexture_data()
    {
        QTest::addColumn<int>("downs"); // arrow presses from the start entry
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("fieldsEnabled");
        QTest::addColumn<int>("bands");
        QTest::newRow("mirror") << 0 << int(TextureMethod::Mirror) << true << 2;
        QTest::newRow("smooth") << 1 << int(TextureMethod::Smooth) << false << 0;
        QTest::newRow("cut") << 2 << int(TextureMethod::Cut) << true << 2;
    }

    void eachMethodMakesItsTexture()
    {
        QFETCH(int, downs);
        QFETCH(int, method);
        QFETCH(bool, fieldsEnabled);
        QFETCH(int, bands);
        Fixture f;
        QVERIFY(f.showActive());
        const QImage input = slopedPhoto(300, 200);
        f.openPicture(input);
        f.select(QRectF(10, 10, 200, 160));
        MainControls& c = f.c();
        QCOMPARE(c.method->currentText(), QStringLiteral("Mirror blend"));
        c.method->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(c.method.get(), Qt::Key_Down);

        // The fields and the overlay follow the method at once.
        for (forms::PictureBox* group : {&c.verticalGroup, &c.horizontalGroup})
            QCOMPARE(group->widget()->isEnabled(), fieldsEnabled);
        QCOMPARE(c.verticalStrength->isEnabled(), fieldsEnabled);
        QCOMPARE(int(c.selectionOutline.Shading().size()), bands);

        f.create();
        const QImage work = c.workPicture.Picture(), texture = c.texturePicture.Picture();
        QVERIFY(!texture.isNull());
        // The same as the texture run over pictures gives for these settings.
        TextureSettings settings;
        settings.method = TextureMethod(method);
        const auto planned = PlanTexturePictures(input, SelectionRect{10, 10, 200, 160}, settings);
        const CapturePlan plan = std::get<CapturePlan>(planned);
        QCOMPARE(QSize(plan.workWidth, plan.workHeight), work.size());
        const TexturePictures made = MakeTexturePictures(work, PlanTexture(work.width(), work.height(),
                                                         {0, 0, double(work.width()), double(work.height())}, settings),
                                                         settings);
        QVERIFY(made.texture == texture);

        // The Preview tab's reading: the meter's numbers of both, one decimal each.
        const QString reading = c.seamReading->text();
        QCOMPARE(reading, SeamReadingText(MeasureSeams(viewOf(work)), MeasureSeams(viewOf(texture))));
        QVERIFY2(reading.startsWith(QStringLiteral("Seam reading:\ntop\u2013bottom ")), qPrintable(reading));
        QVERIFY(c.seamReading->isVisibleTo(c.previewPanel.widget()));
        // Each axis on a line of its own that the label holds whole, even with the
        // widest numbers, all lines within its height.
        SeamMeasure wide;
        wide.topBottom = wide.leftRight = {13.14, 1.0};
        const QStringList lines = SeamReadingText(wide, wide).split(QLatin1Char('\n'));
        const QFontMetrics metrics(c.seamReading->font());
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= c.seamReading->width(),
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(line).arg(metrics.horizontalAdvance(line)).arg(c.seamReading->width())));
        QVERIFY(lines.size() * metrics.lineSpacing() <= c.seamReading->height());
    }

    void readingRoundsToOneDecimal()
    {
        SeamMeasure original, seamless;
        original.topBottom = {6.9, 1.0};
        original.leftRight = {13.14, 1.0};
        seamless.topBottom = {1.25, 1.25};
        seamless.leftRight = {0.0, 2.0};
        QCOMPARE(SeamReadingText(original, seamless),
                 QStringLiteral("Seam reading:\ntop\u2013bottom 6.9 \u2192 1.0\nleft\u2013right 13.1 \u2192 0.0"));
    }
};

QTEST_MAIN(TextureMethodsWindowTest)
#include "texture_methods_window_test.moc"

// The method choice in the window: "Method:" picks how the run makes the edges meet, the
// fields and the band overlay follow it, and the Preview tab shows the seam meter.
#include "form_fixture.h"

#include "engine/pattern_period.h"
#include "engine/seam_meter.h"
#include "engine/texture_rules.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"
#include "ui/seam_reading.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <random>

using namespace tess;
using namespace tess::test;

namespace {

// Light falling across the picture, with grain: its edges disagree, as a photo's do.
// The whole period text shows in its label, on two lines where one is too short, and
// the label within the method's frame.
bool periodShowsWhole(MainControls& c)
{
    const QRect label = c.period->rect();
    const QRect text = c.period->fontMetrics().boundingRect(label, int(Qt::TextWordWrap | c.period->alignment()),
                                                             c.period->text());
    if (!label.contains(text))
        qWarning() << c.period->text() << "needs" << text << "in" << label;
    return label.contains(text) && c.methodFrame.widget()->geometry().contains(c.period->geometry());
}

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
        QTest::addColumn<bool>("edgesEnabled");
        QTest::newRow("mirror") << 0 << int(TextureMethod::Mirror) << true << 2 << true;
        QTest::newRow("smooth") << 1 << int(TextureMethod::Smooth) << false << 0 << false;
        QTest::newRow("cut") << 2 << int(TextureMethod::Cut) << true << 2 << true;
        // Its bands lie across the wraps: a part at each edge, and no edge to choose.
        QTest::newRow("patch") << 3 << int(TextureMethod::Patch) << true << 4 << false;
    }

    void eachMethodMakesItsTexture()
    {
        QFETCH(int, downs);
        QFETCH(int, method);
        QFETCH(bool, fieldsEnabled);
        QFETCH(int, bands);
        QFETCH(bool, edgesEnabled);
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
        for (QRadioButton* edge : {c.topEdge.get(), c.bottomEdge.get(), c.leftEdge.get(), c.rightEdge.get()})
            QCOMPARE(edge->isEnabled(), edgesEnabled);
        if (!edgesEnabled && bands > 0) {
            // Each part of a band touches the selection's edge: x 0 or 1, y 0 or 1.
            for (const QRectF& band : c.selectionOutline.Shading())
                QVERIFY(band.left() == 0 || qFuzzyCompare(band.right(), 1.0) || band.top() == 0 ||
                        qFuzzyCompare(band.bottom(), 1.0));
        }

        QSignalSpy read(f.form.get(), &FormMain::seamsShown);
        f.create();
        const QImage work = f.work(), texture = f.texture();
        QVERIFY(!texture.isNull());
        QTRY_COMPARE(read.size(), 1); // the reading follows the texture
        // The same as the texture run over pictures gives for these settings.
        TextureSettings settings;
        settings.method = TextureMethod(method);
        const CapturePlan plan = PlanTexturePictures(input, SelectionRect{10, 10, 200, 160}, settings).value;
        QCOMPARE(QSize(plan.workWidth, plan.workHeight), work.size());
        const Result<TexturePictures> made = MakeTexturePictures(work, PlanTexture(work.width(), work.height(),
                                                         {0, 0, double(work.width()), double(work.height())}, settings),
                                                         settings);
        QVERIFY(made.value.texture == texture);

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

    // "Even out light" with a typed radius makes the texture the run makes with them; the
    // radius is held to its range when the field is left, and only while ticked enabled.
    void evenLightGoesIntoTheRun()
    {
        Fixture f;
        QVERIFY(f.showActive());
        const QImage input = slopedPhoto(240, 180);
        f.openPicture(input);
        MainControls& c = f.c();
        QVERIFY(!c.evenLight->isChecked());
        QVERIFY(!c.lightRadius->isEnabled());
        QCOMPARE(c.lightRadius->text(), QString::number(kLightRadiusRule.start));
        QTest::mouseClick(c.evenLight.get(), Qt::LeftButton, {}, QPoint(4, c.evenLight->height() / 2));
        QVERIFY(c.evenLight->isChecked());
        QVERIFY(c.lightRadius->isEnabled());
        c.lightRadius->setFocus(Qt::TabFocusReason);
        c.lightRadius->selectAll();
        QTest::keyClicks(c.lightRadius.get(), QStringLiteral("9x9"));
        QCOMPARE(c.lightRadius->text(), QStringLiteral("99")); // digits only
        c.method->setFocus(Qt::TabFocusReason);
        QCOMPARE(c.lightRadius->text(), QString::number(kLightRadiusRule.largest));
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(c.method.get(), Qt::Key_Down); // cut

        f.create();
        TextureSettings settings;
        settings.method = TextureMethod::Cut;
        settings.evenLight = true;
        settings.lightRadius = kLightRadiusRule.largest;
        const SelectionRect whole{0, 0, 240, 180};
        const TexturePictures made =
            MakeTexturePictures(input, PlanTexturePictures(input, whole, settings).value, settings)
                .value;
        QVERIFY(made.texture == f.texture());
        settings.evenLight = false;
        const TexturePictures plain =
            MakeTexturePictures(input, PlanTexturePictures(input, whole, settings).value, settings)
                .value;
        QVERIFY(plain.texture != f.texture());
    }

    // "Fit region to pattern" snaps the selection to whole periods of the bricks under it
    // and shows the period; a picture without a pattern keeps its selection.
    void fitRegionToPatternSnapsTheSelection()
    {
        Fixture f;
        QVERIFY(f.showActive());
        const QImage bricks(QStringLiteral(PHOTOS_DIR "/oa-streetbricks14.png"));
        QVERIFY(!bricks.isNull());
        const QImage input = bricks.convertToFormat(QImage::Format_RGB32);
        f.openPicture(input);
        f.select(QRectF(0, 0, 200, 170));
        MainControls& c = f.c();
        const RegionFit fit = FitRegion(viewOf(input), SelectionRect{0, 0, 200, 170});
        QVERIFY(fit.period.down.found());
        QTest::mouseClick(c.fitToPattern.get(), Qt::LeftButton);
        const SelectionRect now{c.selectionOutline.Left(), c.selectionOutline.Top(), c.selectionOutline.Width(),
                                c.selectionOutline.Height()};
        QCOMPARE(now.width, fit.region.width);
        QCOMPARE(now.height, fit.region.height);
        QCOMPARE(c.period->text(), PeriodText(fit.period));
        QVERIFY(c.period->text().contains(QStringLiteral(" \u00d7 ")));
        QVERIFY(periodShowsWhole(c));

        // Tiles of 723.5 x 611.5 pixels: periods of three digits and a decimal, too long
        // for one line, still show whole.
        QImage stripes(2040, 1840, QImage::Format_RGB32);
        std::mt19937 random(3);
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x) {
                const bool seam = std::fmod(x / 723.5, 1.0) < 0.04 || std::fmod(y / 611.5, 1.0) < 0.04;
                const int v = (seam ? 40 : 120 + int(60 * std::fmod(x / 723.5, 1.0))) + int(random() % 9) - 4;
                stripes.setPixel(x, y, qRgb(v, v, v));
            }
        f.openPicture(stripes);
        f.select(QRectF(0, 0, stripes.width(), stripes.height()));
        QTest::mouseClick(c.fitToPattern.get(), Qt::LeftButton);
        QVERIFY2(c.period->fontMetrics().horizontalAdvance(c.period->text()) > c.period->width(),
                 qPrintable(c.period->text())); // longer than one line beside the button holds
        QVERIFY(periodShowsWhole(c));

        f.openPicture(slopedPhoto(120, 90));
        f.select(QRectF(5, 5, 100, 80));
        QTest::mouseClick(c.fitToPattern.get(), Qt::LeftButton);
        QCOMPARE(c.selectionOutline.Width(), 100.0);
        QCOMPARE(c.selectionOutline.Height(), 80.0);
        QCOMPARE(c.period->text(), QStringLiteral("none \u00d7 none"));
    }

    void readingRoundsToOneDecimal()
    {
        SeamMeasure original, seamless;
        original.topBottom = {6.9, 1.0};
        original.leftRight = {13.14, 1.0};
        original.blurredSpread = 8;
        seamless.topBottom = {1.25, 1.25, 0.05};
        seamless.leftRight = {0.9, 2.0, 0.25};
        seamless.blurredSpread = 3;
        QCOMPARE(SeamReadingText(original, seamless),
                 QStringLiteral("Seam reading:\ntop\u2013bottom 6.9 \u2192 1.0\nleft\u2013right 13.1 \u2192 0.4\nmirror "
                                "0.0, 0.2\nrepetition 0.4"));
        // A doubled row, or a mirror, reads as a seam that shows.
        seamless.topBottom = {0.0, 2.0, 0.3};
        seamless.leftRight = {0.5, 2.0, 0.86};
        QCOMPARE(SeamReadingText(original, seamless),
                 QStringLiteral("Seam reading:\ntop\u2013bottom 6.9 \u2192 1.3\nleft\u2013right 13.1 \u2192 1.9\nmirror "
                                "0.3, 0.9\nrepetition 0.4"));
    }
};

QTEST_MAIN(TextureMethodsWindowTest)
#include "texture_methods_window_test.moc"

#include "ui/seam_reading.h"

#include <QLabel>

namespace tess {
namespace {

// One decimal, as the eye reads a ratio; rounded half to even like every other number.
QString ratioText(double ratio) { return QString::number(std::nearbyint(ratio * 10) / 10, 'f', 1); }

} // namespace

QString SeamReadingText(const SeamMeasure& original, const SeamMeasure& seamless)
{
    // One axis a line, so that the narrow panel never breaks a reading in two.
    return QStringLiteral("Seam reading:\ntop\u2013bottom %1 \u2192 %2\nleft\u2013right %3 \u2192 %4\nmirror %5, %6\n"
                          "repetition %7")
        .arg(ratioText(original.topBottom.reading()), ratioText(seamless.topBottom.reading()),
             ratioText(original.leftRight.reading()), ratioText(seamless.leftRight.reading()),
             ratioText(seamless.topBottom.mirror), ratioText(seamless.leftRight.mirror),
             ratioText(Repetition(original, seamless)));
}

QString PeriodText(const PatternPeriod& period)
{
    const auto side = [](const AxisPeriod& axis) {
        return axis.found() ? QString::number(std::nearbyint(axis.period * 10) / 10, 'f', 1) : QStringLiteral("none");
    };
    return side(period.across) + QStringLiteral(" \u00d7 ") + side(period.down);
}

void ShowSeamReading(QLabel* label, const TextureSeams& seams)
{
    label->setText(SeamReadingText(seams.original, seams.seamless));
    label->setToolTip(QStringLiteral(
        "Original \u2192 Seamless, per axis: the mean step across the wrap over the mean step between neighbouring "
        "rows (columns) inside. 1.0 is a wrap as invisible as any row of the picture; a row seen twice or a mirror at "
        "the wrap reads 1.0 or more.\n"
        "Mirror: how strongly the texture's rows (columns) on either side of the wrap mirror each other, 0 to 1.\n"
        "Repetition: the texture's large-scale change of light over the region's; below 1 a 3 \u00d7 3 tiling shows "
        "less of a grid."));
}

} // namespace tess

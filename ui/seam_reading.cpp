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
    return QStringLiteral("Seam reading:\ntop\u2013bottom %1 \u2192 %2\nleft\u2013right %3 \u2192 %4")
        .arg(ratioText(original.topBottom.ratio()), ratioText(seamless.topBottom.ratio()),
             ratioText(original.leftRight.ratio()), ratioText(seamless.leftRight.ratio()));
}

void ShowSeamReading(QLabel* label, const TextureSeams& seams)
{
    label->setText(SeamReadingText(seams.original, seams.seamless));
    label->setToolTip(QStringLiteral("Original \u2192 Seamless, per axis: the mean step across the wrap over the mean "
                                     "step between neighbouring rows (columns) inside. 1.0 is a wrap as invisible as "
                                     "any row of the picture."));
}

} // namespace tess

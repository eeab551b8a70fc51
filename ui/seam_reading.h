#pragma once
// The seam meter on the Preview tab: per axis, how visible the wrap of the region as it
// was ("Original") and of the texture ("Seamless") is, as one line beside the choice
// between the two: "Seam: top–bottom 6.9 → 1.0, left–right 13.1 → 0.9". Each number is
// the mean luminance step across the wrap over the mean step between neighbouring rows
// (columns) inside; 1.0 is a wrap as invisible as any row (engine/seam_meter.h).
#include "engine/seam_meter.h"

#include <QImage>
#include <QString>

class QLabel;

namespace tess {

QString SeamReadingText(const SeamMeasure& original, const SeamMeasure& seamless);

// Measures both pictures and shows the line; null pictures clear it.
void ShowSeamReading(QLabel* label, const QImage& original, const QImage& seamless);

} // namespace tess

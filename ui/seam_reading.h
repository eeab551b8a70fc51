#pragma once
// The seam meter on the Preview tab: per axis, how visible the wrap of the region as it
// was ("Original") and of the texture ("Seamless") is, as one line beside the choice
// between the two: "Seam: top–bottom 6.9 → 1.0, left–right 13.1 → 0.9". Each number is
// the mean luminance step across the wrap over the mean step between neighbouring rows
// (columns) inside; 1.0 is a wrap as invisible as any row (engine/seam_meter.h).
#include "imageio/run/texture_pictures.h"

#include <QString>

class QLabel;

namespace tess {

QString SeamReadingText(const SeamMeasure& original, const SeamMeasure& seamless);

// Shows the line for a run's readings.
void ShowSeamReading(QLabel* label, const TextureSeams& seams);

} // namespace tess

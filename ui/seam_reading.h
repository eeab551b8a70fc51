#pragma once
// The seam meter on the Preview tab: per axis, how visible the wrap of the region as it
// was ("Original") and of the texture ("Seamless") is, then the texture's mirror figure
// per axis and its repetition, as one line beside the choice between the two:
// "Seam: top–bottom 6.9 → 1.9, left–right 13.1 → 0.9 · mirror 0.9, 0.0 · repetition 0.4".
// Each seam number is the axis's reading: the mean luminance step across the wrap over
// the mean step between neighbouring rows (columns) inside, 1.0 a wrap as invisible as
// any row, and a doubled row or a mirror at the wrap read as 1.0 + its mirror figure at
// the least (engine/seam_meter.h).
#include "engine/pattern_period.h"
#include "imageio/run/texture_pictures.h"

#include <QString>

class QLabel;

namespace tess {

QString SeamReadingText(const SeamMeasure& original, const SeamMeasure& seamless);

// The period "Fit region to pattern" found, across x down in pixels with one decimal:
// "36.5 × 11.7", "none" for an axis without a pattern.
QString PeriodText(const PatternPeriod& period);

// Shows the line for a run's readings.
void ShowSeamReading(QLabel* label, const TextureSeams& seams);

} // namespace tess

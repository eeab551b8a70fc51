#pragma once
// What the decode and paste targets hold every outcome to: a success is a picture in
// one of the held formats (picture_result.h), in an alpha format only when some pixel of
// it is not wholly opaque, and carries no reason; a failure says why. Anything else aborts.
#include "imageio/picture_result.h"
#include "imageio/run/picture_views.h"

#include <QImage>
#include <QRgba64>

#include <cstdio>
#include <cstdlib>

namespace tess::fuzz {

inline bool SomePixelSeeThrough(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const bool opaque = picture.format() == QImage::Format_RGBA64
                                    ? reinterpret_cast<const QRgba64*>(line)[x].isOpaque()
                                    : qAlpha(reinterpret_cast<const QRgb*>(line)[x]) == 255;
            if (!opaque)
                return true;
        }
    }
    return false;
}

inline void CheckOutcome(const PictureResult& outcome)
{
    const char* fault = nullptr;
    if (!outcome) {
        if (outcome.error.isEmpty())
            fault = "a failure without a reason";
    } else if (!LayoutOf(outcome.value.format())) {
        fault = "a picture in a format that is not held";
    } else if (outcome.value.hasAlphaChannel() && !SomePixelSeeThrough(outcome.value)) {
        fault = "an opaque picture in an alpha format";
    }
    if (fault) {
        std::fprintf(stderr, "%s (QImage format %d)\n", fault, int(outcome.value.format()));
        std::abort();
    }
}

} // namespace tess::fuzz

#pragma once
// Comparing decoded pictures in the tests: the largest difference of any colour
// channel at any pixel (1000 for pictures of different sizes).
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace tess::test {

inline int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace tess::test

#pragma once
// The blending formula written out literally, one pixel at a time, as the tests'
// independent reference: pixels indexed (x, y) with y = 0 the bottom row, every
// partner taken from a copy made at the start of the pass, bands computed from the
// strengths here rather than by the engine.
#include "engine/blend_edges.h"
#include "test_pictures.h"

#include <cmath>
#include <vector>

namespace tess::test {

struct BottomUpPixels {
    int width = 0;
    int height = 0;
    std::vector<Bgrx> pixels; // the bottom row first

    Bgrx& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Bgrx& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Row y of the result is the view's row height - 1 - y: the view's row 0 is its top.
inline BottomUpPixels bottomUpPixelsOf(ConstPictureView view)
{
    BottomUpPixels result{view.width, view.height, {}};
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            result.pixels.push_back(pixelOf(view, x, view.height - 1 - y));
    return result;
}

// The pixels from the top row down, as pixelsOf() gives a view's.
inline std::vector<Bgrx> topDownPixelsOf(const BottomUpPixels& picture)
{
    std::vector<Bgrx> pixels;
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x)
            pixels.push_back(picture.at(x, y));
    return pixels;
}

inline int referenceBand(int strength, int maxIndex)
{
    return int(std::nearbyint(strength / 100.0 * 0.5 * (maxIndex + 1)));
}

inline void referencePass(BottomUpPixels& picture, int band, bool horizontal, bool farEdge, bool topForm)
{
    const BottomUpPixels start = picture;
    const int maxX = picture.width - 1, maxY = picture.height - 1;
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 0; x <= maxX; ++x) {
            const int d = horizontal ? (farEdge ? maxX - x : x) : (farEdge ? maxY - y : y);
            if (d > band || band == 0)
                continue; // outside the band, or the 0/0 write that is skipped
            const int px = horizontal ? maxX - x : x;
            const int py = horizontal ? y : maxY - y;
            for (int c = 2; c >= 0; --c) {
                const int own = start.at(x, y)[std::size_t(c)];
                const int partner = start.at(px, py)[std::size_t(c)];
                const double t1 = topForm ? double(own * d) / double(band) : (double(d) / double(band)) * own;
                const double t2 = (double(band - d) / double(band)) * partner;
                picture.at(x, y)[std::size_t(c)] = std::uint8_t(std::nearbyint(t1 + t2));
            }
        }
    }
}

inline void referenceBlend(BottomUpPixels& picture, int strengthV, int strengthH, VerticalEdge v, HorizontalEdge h)
{
    referencePass(picture, referenceBand(strengthH, picture.width - 1), true, h == HorizontalEdge::Right, false);
    referencePass(picture, referenceBand(strengthV, picture.height - 1), false, v == VerticalEdge::Top,
                  v == VerticalEdge::Top);
}

} // namespace tess::test

#pragma once
// The blending formula written out literally, one pixel at a time, as the tests'
// independent reference: pixels indexed (x, y) with y = 0 the bottom row, every
// partner taken from a copy made at the start of the pass, bands computed from the
// strengths here rather than by the engine. The layouts' form follows: the same
// formula on each lane at the sample size, and with alpha the colours premultiplied.
#include "engine/blend_edges.h"
#include "layout_pictures.h"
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

// One pass over a picture of any layout, y counted from the bottom as above. Each lane
// takes T(own) + wp * partner, T the pass's first term; with alpha the colours take
// (T(co * ao) + wp * cp * ap) / (T(ao) + wp * ap) unless the alphas are equal or that
// divisor is 0, when they take the plain formula.
inline void referenceLayoutPass(SamplePicture& picture, int band, bool horizontal, bool farEdge, bool topForm)
{
    const SamplePicture start = picture;
    const LayoutFacts facts = picture.facts();
    const int colourLanes[3] = {facts.red, facts.green, facts.blue};
    const int maxX = picture.width - 1, maxY = picture.height - 1;
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 0; x <= maxX; ++x) {
            const int d = horizontal ? (farEdge ? maxX - x : x) : (farEdge ? maxY - y : y);
            if (d >= band)
                continue; // outside the band, or at d = band where the weights are 1 and 0
            const int px = horizontal ? maxX - x : x;
            const int py = horizontal ? y : maxY - y;
            const Samples4& own = start.at(x, maxY - y);
            const Samples4& partner = start.at(px, maxY - py);
            Samples4& out = picture.at(x, maxY - y);
            const double wp = double(band - d) / double(band);
            const auto first = [&](long long v) {
                return topForm ? double(v * d) / double(band) : (double(d) / double(band)) * double(v);
            };
            const auto plain = [&](long long o, long long p) { return first(o) + wp * double(p); };
            const long long ao = facts.alpha >= 0 ? own[std::size_t(facts.alpha)] : 0;
            const long long ap = facts.alpha >= 0 ? partner[std::size_t(facts.alpha)] : 0;
            const double divisor = plain(ao, ap);
            for (int i = 0; i < facts.colours(); ++i) {
                const auto lane = std::size_t(colourLanes[i]);
                const long long co = own[lane], cp = partner[lane];
                const double value = facts.alpha < 0 || ao == ap || divisor == 0
                                         ? plain(co, cp)
                                         : (first(co * ao) + wp * double(cp * ap)) / divisor;
                out[lane] = int(std::nearbyint(value));
            }
            if (facts.alpha >= 0)
                out[std::size_t(facts.alpha)] = int(std::nearbyint(divisor));
        }
    }
}

inline void referenceLayoutBlend(SamplePicture& picture, int strengthV, int strengthH, VerticalEdge v,
                                 HorizontalEdge h)
{
    referenceLayoutPass(picture, referenceBand(strengthH, picture.width - 1), true, h == HorizontalEdge::Right,
                        false);
    referenceLayoutPass(picture, referenceBand(strengthV, picture.height - 1), false, v == VerticalEdge::Top,
                        v == VerticalEdge::Top);
}

} // namespace tess::test

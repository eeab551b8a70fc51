#pragma once
// Pictures of every pixel layout for the engine tests: samples as plain integers, a
// pixel's samples in memory order (X included), and pictures placed in memory where
// stride faults show (padded rows, inside a larger picture, stored bottom-up), their
// surroundings random bytes that an operation must leave alone.
#include "engine/picture_view.h"
#include "test_pictures.h"

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tess::test {

inline const PixelLayout kAllLayouts[] = {PixelLayout::Bgrx8, PixelLayout::Bgra8, PixelLayout::Rgbx16,
                                          PixelLayout::Rgba16, PixelLayout::Grey16};
// The layouts that the 8-bit tests do not already cover.
inline const PixelLayout kNewLayouts[] = {PixelLayout::Bgra8, PixelLayout::Rgbx16, PixelLayout::Rgba16,
                                          PixelLayout::Grey16};

inline std::string nameOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Bgrx8: return "Bgrx8";
    case PixelLayout::Bgra8: return "Bgra8";
    case PixelLayout::Rgbx16: return "Rgbx16";
    case PixelLayout::Rgba16: return "Rgba16";
    case PixelLayout::Grey16: return "Grey16";
    case PixelLayout::Rgbx32F: return "Rgbx32F";
    case PixelLayout::Rgba32F: return "Rgba32F";
    }
    return "?";
}

using Samples4 = std::array<int, 4>; // a pixel's samples in memory order; grey uses [0]

// A picture's samples, row 0 at the top as a view sees it.
struct SamplePicture {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Bgrx8;
    std::vector<Samples4> pixels;

    SamplePicture(int width, int height, PixelLayout layout)
        : width(width), height(height), layout(layout), pixels(std::size_t(width) * std::size_t(height), Samples4{})
    {
    }
    Samples4& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Samples4& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    LayoutFacts facts() const { return FactsOf(layout); }
    bool operator==(const SamplePicture&) const = default;
};

inline int sampleAt(const std::uint8_t* pixel, PixelLayout layout, int lane)
{
    if (FactsOf(layout).type == SampleType::Unsigned8)
        return pixel[lane];
    std::uint16_t value;
    std::memcpy(&value, pixel + 2 * lane, 2);
    return value;
}

inline void setSample(std::uint8_t* pixel, PixelLayout layout, int lane, int value)
{
    if (FactsOf(layout).type == SampleType::Unsigned8) {
        pixel[lane] = std::uint8_t(value);
        return;
    }
    const auto sample = std::uint16_t(value);
    std::memcpy(pixel + 2 * lane, &sample, 2);
}

inline SamplePicture samplesOf(ConstPictureView view)
{
    SamplePicture picture(view.width, view.height, view.layout);
    const LayoutFacts facts = FactsOf(view.layout);
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            for (int lane = 0; lane < facts.samples; ++lane)
                picture.at(x, y)[std::size_t(lane)] =
                    sampleAt(view.row(y) + std::ptrdiff_t(x) * facts.pixelBytes(), view.layout, lane);
    return picture;
}

// Random samples; alpha (where there is one) is 0, the full value or anything between
// in about equal shares, so that invisible, opaque and partly visible pixels all meet.
inline SamplePicture randomSamples(int width, int height, PixelLayout layout, std::uint32_t seed)
{
    SamplePicture picture(width, height, layout);
    const LayoutFacts facts = FactsOf(layout);
    std::mt19937 random(seed);
    for (Samples4& pixel : picture.pixels) {
        for (int lane = 0; lane < facts.samples; ++lane)
            pixel[std::size_t(lane)] = int(random() % std::uint32_t(facts.maxSample() + 1));
        if (facts.alpha >= 0) {
            const std::uint32_t kind = random() % 3;
            if (kind < 2)
                pixel[std::size_t(facts.alpha)] = kind == 0 ? 0 : facts.maxSample();
        }
    }
    return picture;
}

// A picture of `layout` placed in memory as `placement` says; bytes around its pixels
// (padding, the larger picture) are random.
class PlacedSamples {
public:
    PlacedSamples(const SamplePicture& content, Layout placement, std::uint32_t seed = 77)
        : content_(content), pixelBytes_(FactsOf(content.layout).pixelBytes()),
          left_(placement >= Layout::Inside ? 2 : 0), top_(placement >= Layout::Inside ? 3 : 0),
          hostWidth_(content.width + (placement >= Layout::Inside ? 5 : 0)),
          hostHeight_(content.height + (placement >= Layout::Inside ? 4 : 0)),
          bytesPerLine_(std::ptrdiff_t(hostWidth_) * pixelBytes_
                        + (placement == Layout::Plain ? 0 : placement == Layout::Padded ? 6 : 10)),
          bottomUp_(placement == Layout::BottomUp)
    {
        bytes_.resize(std::size_t(bytesPerLine_) * std::size_t(hostHeight_));
        std::mt19937 random(seed);
        for (std::uint8_t& byte : bytes_)
            byte = std::uint8_t(random());
        write(content);
        before_ = bytes_;
    }

    PictureView view()
    {
        const PictureView stored(bytes_.data() + top_ * bytesPerLine_ + left_ * pixelBytes_, content_.width,
                                 content_.height, bytesPerLine_, content_.layout);
        return bottomUp_ ? stored.flipped() : stored;
    }
    SamplePicture samples() { return samplesOf(view()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The bytes as placed, with `expected` (every sample) in the view.
    std::vector<std::uint8_t> holding(const SamplePicture& expected) const
    {
        PlacedSamples copy = *this;
        copy.bytes_ = before_;
        copy.write(expected);
        return copy.bytes_;
    }

private:
    void write(const SamplePicture& picture)
    {
        const PictureView seen = view();
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                for (int lane = 0; lane < FactsOf(picture.layout).samples; ++lane)
                    setSample(seen.row(y) + std::ptrdiff_t(x) * pixelBytes_, picture.layout, lane,
                              picture.at(x, y)[std::size_t(lane)]);
    }

    SamplePicture content_;
    int pixelBytes_, left_, top_, hostWidth_, hostHeight_;
    std::ptrdiff_t bytesPerLine_;
    bool bottomUp_;
    std::vector<std::uint8_t> bytes_, before_;
};

} // namespace tess::test

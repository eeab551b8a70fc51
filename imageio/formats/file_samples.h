#pragma once
// A picture's pixels as the files that keep its depth and alpha store them (PNG, TIFF):
// colours (red, green, blue, or one grey) then alpha when the layout has it, each sample
// of 16 bits big-endian. An unused sample (X) is left out.
//
// ToFileRow<L> turns one row of `width` pixels of layout L into those samples;
// kFileSamples<L> is how many a pixel has. FileSamplesOf gives the same for a layout
// known only at run time.
#include "engine/picture_view.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tess {

template <PixelLayout L>
constexpr bool kGrey = FactsOf(L).red == FactsOf(L).green;
template <PixelLayout L>
constexpr std::size_t kFileSamples = std::size_t((kGrey<L> ? 1 : 3) + (FactsOf(L).hasAlpha() ? 1 : 0));

template <PixelLayout L>
void ToFileRow(const std::uint8_t* pixels, int width, std::uint8_t* out)
{
    constexpr LayoutFacts f = FactsOf(L);
    constexpr std::size_t count = kFileSamples<L>;
    constexpr std::array<int, 4> lanes =
        kGrey<L> ? std::array<int, 4>{f.red, f.alpha, 0, 0} : std::array<int, 4>{f.red, f.green, f.blue, f.alpha};
    for (int x = 0; x < width; ++x, pixels += f.pixelBytes()) {
        for (std::size_t s = 0; s < count; ++s) {
            if constexpr (f.type == SampleType::Unsigned8) {
                *out++ = pixels[lanes[s]];
            } else {
                std::uint16_t v;
                std::memcpy(&v, pixels + 2 * lanes[s], 2);
                *out++ = std::uint8_t(v >> 8);
                *out++ = std::uint8_t(v);
            }
        }
    }
}

struct FileSamples {
    PixelLayout layout;
    int samples;     // a pixel's, alpha included
    bool grey;
    bool alpha;
    int sampleBytes; // 1 or 2
    void (*toFile)(const std::uint8_t* pixels, int width, std::uint8_t* out);
    constexpr std::size_t pixelBytes() const { return std::size_t(samples) * std::size_t(sampleBytes); }
};

template <PixelLayout L>
constexpr FileSamples kFileSamplesOf{L, int(kFileSamples<L>), kGrey<L>, FactsOf(L).hasAlpha(), FactsOf(L).sampleBytes(),
                                     ToFileRow<L>};

inline const FileSamples& FileSamplesOf(PixelLayout layout)
{
    static constexpr std::array<const FileSamples*, 5> kAll{
        &kFileSamplesOf<PixelLayout::Bgrx8>, &kFileSamplesOf<PixelLayout::Bgra8>, &kFileSamplesOf<PixelLayout::Rgbx16>,
        &kFileSamplesOf<PixelLayout::Rgba16>, &kFileSamplesOf<PixelLayout::Grey16>};
    for (const FileSamples* samples : kAll)
        if (samples->layout == layout)
            return *samples;
    return *kAll[0];
}

} // namespace tess

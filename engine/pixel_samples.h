#pragma once
// Samples of a pixel, read and written by lane, for the operations' code that works on
// every PixelLayout. A layout is a template argument there, so each layout's loops are
// compiled with its sample type and lanes known; WithLayout picks the instance for a
// view's layout at run time.
//
// Samples are copied in and out with memcpy: a 16-bit sample need not lie on an even
// address (a caller's rows may start anywhere).
#include "engine/picture_view.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tess {

template <PixelLayout L>
struct Samples {
    static constexpr PixelLayout kLayout = L;
    static constexpr LayoutFacts facts = FactsOf(L);
    using Sample = std::conditional_t<facts.sampleBytes == 1, std::uint8_t, std::uint16_t>;
    static constexpr int kPixelBytes = facts.pixelBytes();
    static constexpr int kMax = facts.maxSample();
    static constexpr bool kAlpha = facts.alpha >= 0;
    // The colour lanes, one for grey.
    static constexpr int kColours = facts.colours();
    static constexpr int kColourLanes[3] = {facts.red, facts.green, facts.blue};

    static int get(const std::uint8_t* pixel, int lane)
    {
        Sample value;
        std::memcpy(&value, pixel + lane * int(sizeof(Sample)), sizeof(Sample));
        return value;
    }
    static void put(std::uint8_t* pixel, int lane, long value)
    {
        const auto sample = Sample(value);
        std::memcpy(pixel + lane * int(sizeof(Sample)), &sample, sizeof(Sample));
    }
};

// Calls run(Samples<L>{}) with the L of `layout`.
template <class Run>
decltype(auto) WithLayout(PixelLayout layout, Run&& run)
{
    switch (layout) {
    case PixelLayout::Bgra8: return run(Samples<PixelLayout::Bgra8>{});
    case PixelLayout::Rgbx16: return run(Samples<PixelLayout::Rgbx16>{});
    case PixelLayout::Rgba16: return run(Samples<PixelLayout::Rgba16>{});
    case PixelLayout::Grey16: return run(Samples<PixelLayout::Grey16>{});
    case PixelLayout::Bgrx8: break;
    }
    return run(Samples<PixelLayout::Bgrx8>{});
}

} // namespace tess

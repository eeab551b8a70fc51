#pragma once
// Samples of a pixel, read and written by lane, for the operations' code that works on
// every PixelLayout. A layout is a template argument there, so each layout's loops are
// compiled with its sample type and lanes known; WithLayout picks the instance for a
// view's layout at run time.
//
// Samples are copied in and out with memcpy: a 16-bit or float sample need not lie on an
// aligned address (a caller's rows may start anywhere).
#include "engine/picture_view.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tess {

// How a sample of type T sits in memory (Stored) and what the operations compute it as
// (Value). Written is what they hand back to be stored: integer samples take a rounded
// long and keep its low bits, as a cast does; float samples a double, to the nearest float.
template <SampleType T>
struct SampleCoding;
template <>
struct SampleCoding<SampleType::Unsigned8> {
    using Stored = std::uint8_t;
    using Value = int;
    using Written = long;
};
template <>
struct SampleCoding<SampleType::Unsigned16> {
    using Stored = std::uint16_t;
    using Value = int;
    using Written = long;
};
template <>
struct SampleCoding<SampleType::Float32> {
    using Stored = float;
    using Value = double;
    using Written = double;
};

template <SampleType T>
struct SampleAccess {
    using Sample = typename SampleCoding<T>::Stored;
    using Value = typename SampleCoding<T>::Value;
    using Written = typename SampleCoding<T>::Written;
    static_assert(sizeof(Sample) == std::size_t(FactsOf(T).bytes), "a sample type's row and its coding disagree");

    static Value get(const std::uint8_t* pixel, int lane)
    {
        Sample value;
        std::memcpy(&value, pixel + lane * int(sizeof(Sample)), sizeof(Sample));
        return value;
    }
    static void put(std::uint8_t* pixel, int lane, Written value)
    {
        const auto sample = Sample(value);
        std::memcpy(pixel + lane * int(sizeof(Sample)), &sample, sizeof(Sample));
    }
    // A computed value stored: rounded half to even (lrint, under the default rounding
    // mode) for integer samples, kept as it is for float ones. Clamping is the caller's.
    static void putComputed(std::uint8_t* pixel, int lane, double value)
    {
        if constexpr (FactsOf(T).real)
            put(pixel, lane, value);
        else
            put(pixel, lane, std::lrint(value));
    }
};

template <PixelLayout L>
struct Samples : SampleAccess<FactsOf(L).type> {
    static constexpr PixelLayout kLayout = L;
    static constexpr LayoutFacts facts = FactsOf(L);
    static constexpr int kPixelBytes = facts.pixelBytes();
    static constexpr int kMax = facts.maxSample();
    static constexpr bool kAlpha = facts.hasAlpha();
    static constexpr bool kReal = facts.real();
    // The colour lanes, one for grey.
    static constexpr int kColours = facts.colours();
    static constexpr int kColourLanes[3] = {facts.red, facts.green, facts.blue};
};

// Calls run(Samples<L>{}) with the L of `layout`, trying the rows of kLayouts from
// `Row` on; a value outside them runs as the first row, as FactsOf reads it.
template <std::size_t Row = 0, class Run>
decltype(auto) WithLayout(PixelLayout layout, Run&& run)
{
    if constexpr (Row < std::size(kLayouts)) {
        if (layout == kLayouts[Row].layout)
            return run(Samples<kLayouts[Row].layout>{});
        return WithLayout<Row + 1>(layout, run);
    } else {
        return run(Samples<kLayouts[0].layout>{});
    }
}

} // namespace tess

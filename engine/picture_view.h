#pragma once
// Non-owning views of a picture. The engine reads and writes pictures only through
// these views and never owns their memory.
//
// A pixel is laid out as one of the PixelLayouts below: 8 or 16 bits or a 32-bit float
// a sample, one or four samples, with or without alpha. What each layout is (its sample type, samples
// and lanes) is one row of kLayouts, and what each sample type is one row of
// kSampleTypes; code asks these facts rather than naming layouts. Bgrx8 is the memory of a 32-bit RGB picture as
// the windowing layer keeps it: blue, green, red and one unused byte (X). The other
// layouts keep what a file brings: straight (not premultiplied) alpha, 16-bit samples
// in the machine's byte order. An unused sample (X) is never read or written by the
// engine's operations.
//
// Row y starts at data + y * bytesPerLine. Rows may carry padding at their end
// (bytesPerLine > pixel bytes * width), and bytesPerLine may be negative: the same
// pixels seen with the row order reversed are {data + (H - 1) * bpl, W, H, -bpl}, which
// is what flipped() gives. A view of a rectangle inside a larger picture keeps the
// larger picture's bytesPerLine. Row 0 is the top row of the picture as seen unless a
// caller says otherwise.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace tess {

// The largest picture the program handles: W x H x 4 bytes must fit a 32-bit signed
// integer, which is what the codecs and the bitmap formats the texture goes out in
// can hold.
constexpr std::int64_t kMaxTransferPixels = 536'870'911;

enum class PixelLayout {
    Bgrx8,  // B, G, R, X: 8-bit colour, opaque
    Bgra8,  // B, G, R, A: 8-bit colour with alpha
    Rgbx16, // R, G, B, X: 16-bit colour, opaque
    Rgba16, // R, G, B, A: 16-bit colour with alpha
    Grey16, // one 16-bit grey sample, opaque
    Rgbx32F, // R, G, B, X: 32-bit floating-point colour, opaque
    Rgba32F, // R, G, B, A: 32-bit floating-point colour with alpha
};

// What one sample is. Integer samples run from 0 (none) to their type's maximum (full);
// floating-point ones have 0 for none and 1 for full, and may lie beyond both (light
// brighter than white, as a scene-referred file keeps it). Alpha lies in 0..1.
enum class SampleType {
    Unsigned8,
    Unsigned16,
    Float32,
};

struct SampleTypeFacts {
    SampleType type;
    int bytes;
    int maxValue; // the value of a full sample
    bool real;    // floating point: results are kept as computed, neither rounded nor clamped
};

// One row a sample type, in the order of SampleType.
inline constexpr SampleTypeFacts kSampleTypes[] = {
    // type                  bytes  full   real
    {SampleType::Unsigned8, 1, 255, false},
    {SampleType::Unsigned16, 2, 65535, false},
    {SampleType::Float32, 4, 1, true},
};

constexpr SampleTypeFacts FactsOf(SampleType type) { return kSampleTypes[std::size_t(type)]; }

// Where a layout keeps what. The colour lanes are red, green and blue (all three the
// same lane for grey); alpha is -1 when the layout has none.
struct LayoutFacts {
    PixelLayout layout;
    SampleType type;
    int samples;
    int red, green, blue;
    int alpha;
    constexpr int colours() const { return red == green ? 1 : 3; }
    constexpr bool hasAlpha() const { return alpha >= 0; }
    constexpr int sampleBytes() const { return FactsOf(type).bytes; }
    constexpr int pixelBytes() const { return sampleBytes() * samples; }
    constexpr int maxSample() const { return FactsOf(type).maxValue; }
    constexpr bool real() const { return FactsOf(type).real; }
};

// One row a layout, in the order of PixelLayout.
inline constexpr LayoutFacts kLayouts[] = {
    // layout            sample type            samples, red, green, blue, alpha
    {PixelLayout::Bgrx8, SampleType::Unsigned8, 4, 2, 1, 0, -1},
    {PixelLayout::Bgra8, SampleType::Unsigned8, 4, 2, 1, 0, 3},
    {PixelLayout::Rgbx16, SampleType::Unsigned16, 4, 0, 1, 2, -1},
    {PixelLayout::Rgba16, SampleType::Unsigned16, 4, 0, 1, 2, 3},
    {PixelLayout::Grey16, SampleType::Unsigned16, 1, 0, 0, 0, -1},
    {PixelLayout::Rgbx32F, SampleType::Float32, 4, 0, 1, 2, -1},
    {PixelLayout::Rgba32F, SampleType::Float32, 4, 0, 1, 2, 3},
};

// Both tables are looked up by position, so each row must sit at its own enumerator.
constexpr bool TablesInOrder()
{
    for (std::size_t i = 0; i < std::size(kSampleTypes); ++i)
        if (std::size_t(kSampleTypes[i].type) != i)
            return false;
    for (std::size_t i = 0; i < std::size(kLayouts); ++i)
        if (std::size_t(kLayouts[i].layout) != i)
            return false;
    return true;
}
static_assert(TablesInOrder(), "a row of kSampleTypes or kLayouts is out of its enumerator's place");

// A value outside the enumeration reads as Bgrx8, the layout a picture has by default.
constexpr LayoutFacts FactsOf(PixelLayout layout)
{
    const auto at = std::size_t(layout);
    return at < std::size(kLayouts) ? kLayouts[at] : kLayouts[0];
}

template <class Byte>
struct BasicPictureView {
    Byte* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerLine = 0;
    PixelLayout layout = PixelLayout::Bgrx8;

    BasicPictureView() = default;
    BasicPictureView(Byte* data, int width, int height, std::ptrdiff_t bytesPerLine,
                     PixelLayout layout = PixelLayout::Bgrx8)
        : data(data), width(width), height(height), bytesPerLine(bytesPerLine), layout(layout) {}
    // A view of bytes that may be written is also a view of bytes that may be read.
    template <class Other>
        requires std::is_convertible_v<Other*, Byte*>
    BasicPictureView(const BasicPictureView<Other>& other)
        : BasicPictureView(other.data, other.width, other.height, other.bytesPerLine, other.layout) {}

    int pixelBytes() const { return FactsOf(layout).pixelBytes(); }
    bool hasPixels() const { return data != nullptr && width > 0 && height > 0; }
    // Pixels in rows that do not overlap one another.
    bool wellFormed() const
    {
        const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * pixelBytes();
        return hasPixels() && (bytesPerLine >= rowBytes || -bytesPerLine >= rowBytes);
    }
    // A well-formed view of exactly w x h pixels.
    bool holds(int w, int h) const { return wellFormed() && width == w && height == h; }
    Byte* row(int y) const { return data + y * bytesPerLine; }
    // The same pixels, bottom row first: row(y) of the result is row(height - 1 - y).
    BasicPictureView flipped() const
    {
        return {data && height > 0 ? row(height - 1) : data, width, height, -bytesPerLine, layout};
    }
};

using PictureView = BasicPictureView<std::uint8_t>;
using ConstPictureView = BasicPictureView<const std::uint8_t>;

} // namespace tess

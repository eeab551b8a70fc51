#pragma once
// Non-owning views of a picture whose pixels are four bytes: blue, green, red and one
// unused byte (X). This is the memory of a 32-bit RGB picture as the windowing layer
// keeps it; the engine reads and writes pictures only through these views and never
// owns their memory.
//
// Row y starts at data + y * bytesPerLine. Rows may carry padding at their end
// (bytesPerLine > 4 * width), and bytesPerLine may be negative: the same pixels seen
// with the row order reversed are {data + (H - 1) * bpl, W, H, -bpl}, which is what
// flipped() gives. A view of a rectangle inside a larger picture keeps the larger
// picture's bytesPerLine. Row 0 is the top row of the picture as seen unless a caller
// says otherwise.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tess {

// The largest picture the program handles: W x H x 4 bytes must fit a 32-bit signed
// integer, which is what the codecs and the bitmap formats the texture goes out in
// can hold.
constexpr std::int64_t kMaxTransferPixels = 536'870'911;

template <class Byte>
struct BasicTopDownBgrxView {
    Byte* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerLine = 0;

    BasicTopDownBgrxView() = default;
    BasicTopDownBgrxView(Byte* data, int width, int height, std::ptrdiff_t bytesPerLine)
        : data(data), width(width), height(height), bytesPerLine(bytesPerLine) {}
    // A view of bytes that may be written is also a view of bytes that may be read.
    template <class Other>
        requires std::is_convertible_v<Other*, Byte*>
    BasicTopDownBgrxView(const BasicTopDownBgrxView<Other>& other)
        : BasicTopDownBgrxView(other.data, other.width, other.height, other.bytesPerLine) {}

    bool hasPixels() const { return data != nullptr && width > 0 && height > 0; }
    // Pixels in rows that do not overlap one another.
    bool wellFormed() const
    {
        const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * 4;
        return hasPixels() && (bytesPerLine >= rowBytes || -bytesPerLine >= rowBytes);
    }
    // A well-formed view of exactly w x h pixels.
    bool holds(int w, int h) const { return wellFormed() && width == w && height == h; }
    Byte* row(int y) const { return data + y * bytesPerLine; }
    // The same pixels, bottom row first: row(y) of the result is row(height - 1 - y).
    BasicTopDownBgrxView flipped() const
    {
        return {data && height > 0 ? row(height - 1) : data, width, height, -bytesPerLine};
    }
};

using TopDownBgrxView = BasicTopDownBgrxView<std::uint8_t>;
using ConstTopDownBgrxView = BasicTopDownBgrxView<const std::uint8_t>;

} // namespace tess

#pragma once
// Non-owning views of a picture whose rows run top-down and whose pixels are four
// bytes: blue, green, red and one unused byte (X). This is the memory of a 32-bit
// RGB picture as the windowing layer keeps it; the engine reads and writes pictures
// only through these views and never owns their memory.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tess {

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

    Byte* row(int y) const { return data + y * bytesPerLine; }
};

using TopDownBgrxView = BasicTopDownBgrxView<std::uint8_t>;
using ConstTopDownBgrxView = BasicTopDownBgrxView<const std::uint8_t>;

} // namespace tess

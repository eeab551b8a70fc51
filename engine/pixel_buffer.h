#pragma once
// BottomUpBgrxBuffer: the engine's pixel buffer. One contiguous, zero-filled block of
// W x H x 4 bytes laid out as the pixel data of a 32-bit device-independent bitmap:
// element (c, x, y) at ((y * W) + x) * 4 + c, channels blue, green, red, reserved,
// rows bottom-up (y = 0 is the picture's bottom row), nothing between the rows.
// A buffer knows its own bounds (W - 1, H - 1); a default-made buffer was never
// filled and has none. allocate() refuses bounds below 0 (no pixels) with
// "Subscript out of range", a size beyond memory's reach with "Overflow", and an
// allocation the system refuses with "Out of memory".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tess {

class BottomUpBgrxBuffer {
public:
    BottomUpBgrxBuffer() = default;
    static BottomUpBgrxBuffer allocate(std::int32_t maxX, std::int32_t maxY);

    bool hasBounds() const { return bytes_ != nullptr; }
    // Upper bounds; asking a buffer that was never filled is "Subscript out of range".
    std::int32_t maxX() const;
    std::int32_t maxY() const;
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t byteCount() const { return std::size_t(width_) * std::size_t(height_) * 4; }

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t* row(int y) { return data() + std::size_t(y) * std::size_t(width_) * 4; }
    const std::uint8_t* row(int y) const { return data() + std::size_t(y) * std::size_t(width_) * 4; }
    std::uint8_t& at(int channel, int x, int y) { return row(y)[std::size_t(x) * 4 + channel]; }
    std::uint8_t at(int channel, int x, int y) const { return row(y)[std::size_t(x) * 4 + channel]; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    // calloc: large blocks come from the system already zeroed, so a buffer that is
    // about to be overwritten costs no extra pass.
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace tess

#pragma once
// Pictures and buffers for the engine tests: top-down BGRX pictures in plain memory
// (optionally with padding at the end of each row), random fills, and buffer helpers.
#include "engine/bgrx_views.h"
#include "engine/pixel_buffer.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace tess::test {

using Bgrx = std::array<std::uint8_t, 4>;

struct TestPicture {
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerLine = 0;
    std::vector<std::uint8_t> bytes;

    TestPicture(int width, int height, int paddingBytes = 0)
        : width(width), height(height), bytesPerLine(std::ptrdiff_t(width) * 4 + paddingBytes),
          bytes(std::size_t(bytesPerLine) * std::size_t(height), 0)
    {
    }

    TopDownBgrxView view() { return {bytes.data(), width, height, bytesPerLine}; }
    ConstTopDownBgrxView view() const { return {bytes.data(), width, height, bytesPerLine}; }
    std::uint8_t* pixel(int x, int y) { return bytes.data() + y * bytesPerLine + x * 4; }
    Bgrx at(int x, int y) const
    {
        const std::uint8_t* p = bytes.data() + y * bytesPerLine + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Bgrx value)
    {
        for (int c = 0; c < 4; ++c)
            pixel(x, y)[c] = value[std::size_t(c)];
    }
};

// Random colours with an opaque X byte, as pictures of the window hold them.
inline TestPicture randomPicture(int width, int height, std::uint32_t seed, int paddingBytes = 0)
{
    TestPicture picture(width, height, paddingBytes);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.set(x, y, {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0xFF});
    return picture;
}

// Every byte random, the reserved one included.
inline BottomUpBgrxBuffer randomBuffer(int width, int height, std::uint32_t seed)
{
    BottomUpBgrxBuffer buffer = BottomUpBgrxBuffer::allocate(width - 1, height - 1);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < buffer.byteCount(); ++i)
        buffer.data()[i] = std::uint8_t(random());
    return buffer;
}

inline BottomUpBgrxBuffer copyOf(const BottomUpBgrxBuffer& source)
{
    BottomUpBgrxBuffer copy = BottomUpBgrxBuffer::allocate(source.maxX(), source.maxY());
    std::copy(source.data(), source.data() + source.byteCount(), copy.data());
    return copy;
}

inline bool sameBytes(const BottomUpBgrxBuffer& a, const BottomUpBgrxBuffer& b)
{
    return a.width() == b.width() && a.height() == b.height()
        && std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

inline Bgrx pixelOf(const BottomUpBgrxBuffer& buffer, int x, int y)
{
    return {buffer.at(0, x, y), buffer.at(1, x, y), buffer.at(2, x, y), buffer.at(3, x, y)};
}

} // namespace tess::test

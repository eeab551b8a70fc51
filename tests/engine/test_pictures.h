#pragma once
// Pictures for the engine tests: top-down BGRX pictures in plain memory, optionally
// with padding at the end of each row, random fills, views of parts of them, and
// pictures placed where stride faults show.
#include "engine/picture_view.h"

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

    PictureView view() { return {bytes.data(), width, height, bytesPerLine}; }
    ConstPictureView view() const { return {bytes.data(), width, height, bytesPerLine}; }
    // The w x h rectangle whose top-left pixel is (left, top), with this picture's rows.
    PictureView region(int left, int top, int w, int h) { return {pixel(left, top), w, h, bytesPerLine}; }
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

// Every byte random, X bytes and row padding included, so that a write where none
// belongs, or an X byte taken from the wrong place, shows.
inline TestPicture noisePicture(int width, int height, std::uint32_t seed, int paddingBytes = 0)
{
    TestPicture picture(width, height, paddingBytes);
    std::mt19937 random(seed);
    for (std::uint8_t& byte : picture.bytes)
        byte = std::uint8_t(random());
    return picture;
}

inline Bgrx pixelOf(ConstPictureView view, int x, int y)
{
    const std::uint8_t* p = view.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The pixels of a view, row by row from its row 0, without padding.
inline std::vector<Bgrx> pixelsOf(ConstPictureView view)
{
    std::vector<Bgrx> pixels;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            pixels.push_back(pixelOf(view, x, y));
    return pixels;
}

// Where a test puts the picture an operation works on, so that stride faults show: on
// its own, with padding after each row, as a rectangle inside a larger picture, or
// there with its rows stored bottom row first and seen through a negative stride (as a
// bottom-up DIB is). Padding and surroundings are random bytes that the operation must
// leave alone.
enum class Layout { Plain, Padded, Inside, BottomUp };

inline const char* nameOf(Layout layout)
{
    switch (layout) {
    case Layout::Plain: return "plain";
    case Layout::Padded: return "padded";
    case Layout::Inside: return "inside a larger picture";
    case Layout::BottomUp: return "bottom-up inside a larger picture";
    }
    return "?";
}

class PlacedPicture {
public:
    PlacedPicture(const TestPicture& content, Layout layout, std::uint32_t seed = 99)
        : host_(layout == Layout::Plain    ? TestPicture(content.width, content.height)
                : layout == Layout::Padded ? noisePicture(content.width, content.height, seed, 12)
                                           : noisePicture(content.width + 5, content.height + 4, seed, 8)),
          left_(layout >= Layout::Inside ? 2 : 0), top_(layout >= Layout::Inside ? 3 : 0),
          width_(content.width), height_(content.height), bottomUp_(layout == Layout::BottomUp)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                host_.set(left_ + x, hostRow(y), content.at(x, y));
        before_ = host_.bytes;
    }

    PictureView view()
    {
        const PictureView stored = host_.region(left_, top_, width_, height_);
        return bottomUp_ ? stored.flipped() : stored;
    }
    const std::vector<std::uint8_t>& hostBytes() const { return host_.bytes; }
    // The host's bytes as they were when placed, with `pixels` (row by row) in the view.
    std::vector<std::uint8_t> hostHolding(const std::vector<Bgrx>& pixels) const
    {
        TestPicture expected = host_;
        expected.bytes = before_;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                expected.set(left_ + x, hostRow(y), pixels[std::size_t(y) * std::size_t(width_) + std::size_t(x)]);
        return expected.bytes;
    }

private:
    // The host row that holds row y of the picture as seen.
    int hostRow(int y) const { return bottomUp_ ? top_ + height_ - 1 - y : top_ + y; }

    TestPicture host_;
    int left_, top_, width_, height_;
    bool bottomUp_;
    std::vector<std::uint8_t> before_;
};

inline const Layout kLayouts[] = {Layout::Plain, Layout::Padded, Layout::Inside, Layout::BottomUp};

} // namespace tess::test

#pragma once
// An independent statement of the seamless blend, for checking the engine and the
// window against: every pixel computed on its own from a copy taken before each pass,
// straight from the formula, with nothing shared with the engine's code.
//
// The picture is top-down BGRX bytes without padding. In the formula y counts from the
// bottom row, so a picture row r is y = H - 1 - r.
#include <cmath>
#include <cstdint>
#include <vector>

namespace tess::test {

enum class OracleVertical { Top, Bottom };
enum class OracleHorizontal { Left, Right };

inline std::vector<std::uint8_t> OracleBlend(std::vector<std::uint8_t> pixels, int width, int height, int strengthV,
                                             int strengthH, OracleVertical vertical, OracleHorizontal horizontal)
{
    const auto at = [&](std::vector<std::uint8_t>& p, int x, int y, int c) -> std::uint8_t& {
        return p[(std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(c)];
    };
    const int maxX = width - 1, maxY = height - 1;
    const auto band = [](int strength, int maxIndex) {
        return std::int64_t(std::nearbyint(double(strength) / 100 * 0.5 * (double(maxIndex) + 1)));
    };

    const std::int64_t bandH = band(strengthH, maxX);
    std::vector<std::uint8_t> before = pixels;
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const std::int64_t d = horizontal == OracleHorizontal::Left ? x : maxX - x;
            if (d >= bandH)
                continue;
            for (int c = 0; c < 3; ++c)
                at(pixels, x, y, c) = std::uint8_t(std::lrint(double(d) / double(bandH) * at(before, x, y, c)
                                                              + double(bandH - d) / double(bandH)
                                                                    * at(before, maxX - x, y, c)));
        }

    const std::int64_t bandV = band(strengthV, maxY);
    before = pixels;
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const bool top = vertical == OracleVertical::Top;
            const std::int64_t d = top ? maxY - y : y;
            if (d >= bandV)
                continue;
            for (int c = 0; c < 3; ++c) {
                const std::int64_t own = at(before, x, y, c);
                const double partner = double(bandV - d) / double(bandV) * at(before, x, maxY - y, c);
                const double ownShare = top ? double(own * d) / double(bandV) : double(d) / double(bandV) * double(own);
                at(pixels, x, y, c) = std::uint8_t(std::lrint(ownShare + partner));
            }
        }
    return pixels;
}

} // namespace tess::test

#pragma once
// Row copies shared by the transfers and the tiling: four-byte pixels copied as they
// are, or with their fourth byte (reserved / X) replaced by a fixed value.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tess {

inline void copyPixelsSettingFourthByte(std::uint8_t* dst, const std::uint8_t* src, std::size_t pixels,
                                        std::uint8_t fourth)
{
    const std::uint32_t fourthBits = std::uint32_t(fourth) << 24;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, src + i * 4, 4);
        pixel = (pixel & 0x00FFFFFFu) | fourthBits;
        std::memcpy(dst + i * 4, &pixel, 4);
    }
}

} // namespace tess

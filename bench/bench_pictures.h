#pragma once
// A benchmark's picture: noise in any layout, in a block of its own (float samples
// in 0..1, so that no bit pattern is not a number).
#include "engine/picture_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench {

struct Picture {
    int width, height;
    tess::PixelLayout layout;
    std::vector<std::uint8_t> bytes;
    Picture(int width, int height, tess::PixelLayout layout, std::uint64_t seed)
        : width(width), height(height), layout(layout),
          bytes(std::size_t(width) * height * std::size_t(tess::FactsOf(layout).pixelBytes()))
    {
        std::mt19937_64 random(seed);
        if (tess::FactsOf(layout).real()) { // samples in 0..1, no bit patterns that are not numbers
            std::uniform_real_distribution<float> sample(0.0f, 1.0f);
            for (std::size_t i = 0; i < bytes.size(); i += sizeof(float)) {
                const float value = sample(random);
                std::memcpy(bytes.data() + i, &value, sizeof(float));
            }
            return;
        }
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, bytes.size() - i));
        }
    }
    tess::PictureView view()
    {
        return {bytes.data(), width, height, std::ptrdiff_t(width) * tess::FactsOf(layout).pixelBytes(), layout};
    }
};

} // namespace bench

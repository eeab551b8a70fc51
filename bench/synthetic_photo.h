#pragma once
// A photo-like picture for the benchmarks: two gradients, soft waves and grain of up to
// `noise` levels, the same for every run (a fixed seed), so encoders see real detail
// rather than flat colour.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>

inline QImage SyntheticPhoto(int width, int height, int noise, double blueWave = 0.002, unsigned seed = 20240611)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-noise, noise);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double wave = 40 * std::sin(x * 0.013) * std::cos(y * 0.021) + 25 * std::sin((x + y) * 0.11);
            const auto channel = [&](double base) { return std::clamp(int(base + wave) + grain(random), 0, 255); };
            row[x] = qRgb(channel(255.0 * x / width), channel(255.0 * y / height),
                          channel(128 + 60 * std::sin(x * blueWave)));
        }
    }
    return image;
}

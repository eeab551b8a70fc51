// Helper of the real-window test. It makes the test's input pictures, finds where the
// input picture lies on a screenshot, computes the texture the engine makes from a
// region of a picture, and compares two pictures pixel by pixel. The window is never
// involved, so what the window saves can be held against the engine's own result.
//
//   expected_texture photo <out.jpg>                   a detailed 640 x 480 photo-like JPEG
//   expected_texture pattern <out.png> <w> <h>         a picture to paste through the clipboard
//   expected_texture columns <out> <w> <h>             every column of its own colour (PNG, or progressive
//                                                      JPEG, by name)
//   expected_texture grain <out.jpg> <w> <h>           a progressive JPEG slow to decode, as a large photo is
//   expected_texture crop <in> <x> <y> <w> <h> <out>   a rectangle of a picture, as PNG
//   expected_texture locate <screenshot> <picture>     prints "X Y" where the picture's top-left
//                                                      corner shows on the screenshot
//   expected_texture texture <input> <x> <y> <w> <h> <strengthV> <strengthH> <out.png>
//   expected_texture compare <a> <b>                   exit 0 when the pixels are equal
#include "engine/texture_run.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

int Fail(const std::string& text)
{
    std::fprintf(stderr, "expected_texture: %s\n", text.c_str());
    return 2;
}

QImage Load(const char* path)
{
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull())
        throw std::runtime_error(std::string("cannot read ") + path);
    // The program keeps every picture in this format, so the bytes match what it works on.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Smooth shading, several frequencies and fine grain: a seam or a misplaced region shows.
int Photo(const char* out)
{
    QImage image(640, 480, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double grain = double((seed >> 24) & 0x1F) - 16.0;
            const double sky = 120.0 + 80.0 * std::sin(x * 0.013) * std::cos(y * 0.021);
            const double ripple = 40.0 * std::sin((x + 2 * y) * 0.09) + 25.0 * std::cos((3 * x - y) * 0.047);
            const double r = sky + ripple + grain;
            const double g = 0.8 * sky - 0.6 * ripple + 30.0 * std::sin(y * 0.05) + grain;
            const double b = 255.0 - sky + 0.4 * ripple + 20.0 * std::cos(x * 0.11) + grain;
            const auto clamp = [](double v) { return int(std::fmin(255.0, std::fmax(0.0, v))); };
            image.setPixel(x, y, qRgb(clamp(r), clamp(g), clamp(b)));
        }
    return image.save(QString::fromLocal8Bit(out), "JPEG", 92) ? 0 : Fail("cannot write the photo");
}

int Pattern(const char* out, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    return image.save(QString::fromLocal8Bit(out), "PNG") ? 0 : Fail("cannot write the pattern");
}

// No two columns (below 65536) alike, so a patch of it is found in one place only.
int Columns(const char* out, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, (x >> 8) & 0xFF, (y * 4) & 0xFF));
    // A JPEG is written progressive, the kind that takes longest to decode.
    QImageWriter writer(QString::fromLocal8Bit(out));
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? 0 : Fail("cannot write the columns");
}

// Fine grain over every column's colour: a JPEG of it is slow to decode, as a large photo is.
int Grain(const char* out, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 777;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 26) - 32;
            const auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
            row[x] = qRgb(clamp((x & 0xFF) + grain), clamp(((x >> 8) & 0xFF) - grain), clamp((y & 0xFF) + grain / 2));
        }
    }
    QImageWriter writer(QString::fromLocal8Bit(out));
    writer.setProgressiveScanWrite(true);
    writer.setQuality(92);
    return writer.write(image) ? 0 : Fail("cannot write the grain");
}

int Crop(char** argv)
{
    const QImage part = Load(argv[2]).copy(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    return part.save(QString::fromLocal8Bit(argv[7]), "PNG") ? 0 : Fail("cannot write the part");
}

// A 24 x 24 patch of the picture is looked for exactly: the screen has 24-bit colour and
// the program shows the picture unscaled. The patch starts 8 pixels in, clear of the
// selection's dotted outline, which is drawn over the picture's edge after opening.
int Locate(const char* screenshotPath, const char* picturePath)
{
    const QImage screen = Load(screenshotPath);
    const QImage picture = Load(picturePath);
    const int patch = 24;
    const int inset = 8;
    for (int y = 0; y + patch <= screen.height(); ++y)
        for (int x = 0; x + patch <= screen.width(); ++x) {
            bool same = true;
            for (int dy = 0; dy < patch && same; ++dy)
                for (int dx = 0; dx < patch && same; ++dx)
                    same = (screen.pixel(x + dx, y + dy) & 0xFFFFFF) == (picture.pixel(inset + dx, inset + dy) & 0xFFFFFF);
            if (same) {
                std::printf("%d %d\n", x - inset, y - inset);
                return 0;
            }
        }
    return Fail("the picture is not on the screenshot");
}

// The window's texture run: the region captured 1:1, blended at the Bottom and Right.
int Texture(char** argv)
{
    const QImage input = Load(argv[2]);
    const tess::SelectionRect selection{std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]),
                                        std::atof(argv[6])};
    tess::TextureSettings settings;
    settings.verticalStrength = std::atoi(argv[7]);
    settings.horizontalStrength = std::atoi(argv[8]);
    const tess::CapturePlan plan = tess::PlanTexture(input.width(), input.height(), selection, settings);
    QImage work(plan.workWidth, plan.workHeight, QImage::Format_RGB32);
    QImage texture(plan.workWidth, plan.workHeight, QImage::Format_RGB32);
    tess::MakeTexture({input.constBits(), input.width(), input.height(), input.bytesPerLine()}, plan, settings,
                      {work.bits(), work.width(), work.height(), work.bytesPerLine()},
                      {texture.bits(), texture.width(), texture.height(), texture.bytesPerLine()});
    return texture.save(QString::fromLocal8Bit(argv[9]), "PNG") ? 0 : Fail("cannot write the texture");
}

int Compare(const char* pathA, const char* pathB)
{
    const QImage a = Load(pathA);
    const QImage b = Load(pathB);
    if (a.size() != b.size()) {
        std::fprintf(stderr, "sizes differ: %s is %d x %d, %s is %d x %d\n", pathA, a.width(), a.height(), pathB,
                     b.width(), b.height());
        return 1;
    }
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                if (differing == 0)
                    std::fprintf(stderr, "first difference at (%d, %d): %06X against %06X\n", x, y,
                                 a.pixel(x, y) & 0xFFFFFF, b.pixel(x, y) & 0xFFFFFF);
                ++differing;
            }
    if (differing != 0) {
        std::fprintf(stderr, "%ld of %d pixels differ between %s and %s\n", differing, a.width() * a.height(), pathA,
                     pathB);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Image plugins (JPEG) are found through the application object; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "photo" && argc == 3)
            return Photo(argv[2]);
        if (mode == "pattern" && argc == 5)
            return Pattern(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (mode == "columns" && argc == 5)
            return Columns(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (mode == "grain" && argc == 5)
            return Grain(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (mode == "crop" && argc == 8)
            return Crop(argv);
        if (mode == "locate" && argc == 4)
            return Locate(argv[2], argv[3]);
        if (mode == "texture" && argc == 10)
            return Texture(argv);
        if (mode == "compare" && argc == 4)
            return Compare(argv[2], argv[3]);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return Fail("usage: photo | pattern | locate | texture | compare (see the source)");
}

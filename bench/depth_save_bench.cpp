// Saving a 4096 x 4096 texture in each held format as PNG and TIF (kept at its depth
// and with its alpha) and as JPG (brought to 8 bits over white first), into memory on
// two threads, against the same picture at 8 bits opaque.
//
// The pictures: a photo-like RGB32 picture (synthetic_photo.h); its 16-bit forms take
// each 8-bit sample v to 257 v plus grain of up to 64 levels, as a 16-bit scan's low
// bits are; alpha runs from clear at the left edge to opaque at the right. Reported time:
// the encode (EncodePicture, the file's bytes in memory); counter mb: the file's size.
// Flatten: the 8-bit copy over white alone (eight_bit_copy.h).
//
// Run (Release build): build/bench/depth_save_bench
#include "imageio/eight_bit_copy.h"
#include "imageio/picture_codec.h"

#include "run_benchmarks.h"
#include "synthetic_photo.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kSide = 4096;

QImage PictureIn(QImage::Format format)
{
    static const QImage photo = SyntheticPhoto(kSide, kSide, 5);
    if (format == QImage::Format_RGB32)
        return photo;
    QImage out(kSide, kSide, format);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(0, 64);
    const auto wide = [&](int v) { return quint16(std::min(65535, v * 257 + grain(random))); };
    for (int y = 0; y < kSide; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        for (int x = 0; x < kSide; ++x) {
            const int alpha = x * 255 / (kSide - 1);
            switch (format) {
            case QImage::Format_ARGB32:
                reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgba(qRed(in[x]), qGreen(in[x]), qBlue(in[x]), alpha);
                break;
            case QImage::Format_Grayscale16:
                reinterpret_cast<quint16*>(out.scanLine(y))[x] = wide(qGray(in[x]));
                break;
            default: {
                quint16* p = reinterpret_cast<quint16*>(out.scanLine(y)) + 4 * x;
                p[0] = wide(qRed(in[x]));
                p[1] = wide(qGreen(in[x]));
                p[2] = wide(qBlue(in[x]));
                p[3] = format == QImage::Format_RGBA64 ? quint16(alpha * 257) : 65535;
            }
            }
        }
    }
    return out;
}

void Save(benchmark::State& state, QImage::Format format, const char* code)
{
    const QImage picture = PictureIn(format);
    const tess::SaveFormat& target = *tess::FindSaveFormat(QString::fromLatin1(code));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const tess::Result<QByteArray> encoded = tess::EncodePicture(picture, target, {0, 2});
        if (!encoded) {
            std::fprintf(stderr, "depth_save_bench: %s\n", qPrintable(encoded.error));
            std::abort();
        }
        bytes = encoded.value.size();
    }
    state.counters["mb"] = double(bytes) / 1e6;
}

// What the formats that keep neither depth nor alpha do first: the 8-bit copy over white.
void Flatten(benchmark::State& state, QImage::Format format)
{
    const QImage picture = PictureIn(format);
    for (auto _ : state)
        benchmark::DoNotOptimize(tess::EightBitCopy(picture, tess::Keeps::Neither));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::pair<QImage::Format, const char*> formats[] = {
        {QImage::Format_RGB32, "rgb32"},   {QImage::Format_ARGB32, "argb32"},      {QImage::Format_RGBX64, "rgbx64"},
        {QImage::Format_RGBA64, "rgba64"}, {QImage::Format_Grayscale16, "grey16"},
    };
    for (const auto& [format, name] : formats)
        benchmark::RegisterBenchmark((std::string("Flatten/4096x4096/") + name).c_str(),
                                     [format = format](benchmark::State& s) { Flatten(s, format); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    for (const char* code : {"PNG", "TIF", "JPG"})
        for (const auto& [format, name] : formats)
            benchmark::RegisterBenchmark((std::string(code) + "/4096x4096/" + name).c_str(),
                                         [format = format, code](benchmark::State& s) { Save(s, format, code); })
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

// Saving a 5120 x 2880 texture as TIF: the codec's writer uncompressed and deflated
// (with the horizontal predictor), on one thread and on every usable core, against Qt's
// TIFF writer (uncompressed, and LZW, the one compression it offers) on the same
// pixels in the same run.
//
// The picture: photo-like (synthetic_photo.h) with grain of up to 5 levels, as a
// camera's JPEG has after decoding, and with grain of up to 20 (a noisy, high-ISO
// photo), which no lossless coder shrinks much. Reported time: the encode into memory
// (EncodePicture, or Qt's writer onto a buffer); counter mb: the file's size.
//
// Run (Release build): build/bench/tiff_save_bench
#include "common/usable_cores.h"
#include "imageio/picture_codec.h"

#include "run_benchmarks.h"
#include "synthetic_photo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

const QImage& Picture(int grain)
{
    static const QImage fine = SyntheticPhoto(kWidth, kHeight, 5);
    static const QImage noisy = SyntheticPhoto(kWidth, kHeight, 20);
    return grain == 5 ? fine : noisy;
}

void Ours(benchmark::State& state, int grain, tess::Compression compression, int threads)
{
    const tess::SaveFormat& tif = *tess::FindSaveFormat(QStringLiteral("TIF"));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const tess::Result<QByteArray> encoded = tess::EncodePicture(Picture(grain), tif, {0, threads, compression});
        if (!encoded) {
            std::fprintf(stderr, "tiff_save_bench: %s\n", qPrintable(encoded.error));
            std::abort();
        }
        bytes = encoded.value.size();
    }
    state.counters["mb"] = double(bytes) / 1e6;
}

// Qt's writer: compression 0 none, 1 LZW (no predictor).
void QtWriter(benchmark::State& state, int grain, int compression)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(compression);
        if (!writer.write(Picture(grain))) {
            std::fprintf(stderr, "tiff_save_bench: Qt's writer failed\n");
            std::abort();
        }
        bytes = file.size();
    }
    state.counters["mb"] = double(bytes) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int cores = tess::UsableCores();
    Picture(5); // made before the clock runs
    // The lambdas copy `compression` by name: clang before 16 cannot capture a structured binding.
    for (const int grain : {5, 20}) {
        const std::string size = "/5120x2880/grain" + std::to_string(grain);
        for (const auto& [name, compression] :
             {std::pair{"none", tess::Compression::None}, std::pair{"deflate", tess::Compression::Deflate}})
            for (const int threads : {1, cores})
                benchmark::RegisterBenchmark(("TIF/" + std::string(name) + size + "/threads" + std::to_string(threads)).c_str(),
                                             [=, compression = compression](benchmark::State& s) { Ours(s, grain, compression, threads); })
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond);
        for (const auto& [name, compression] : {std::pair{"none", 0}, std::pair{"lzw", 1}})
            benchmark::RegisterBenchmark(("QtTIFF/" + std::string(name) + size).c_str(),
                                         [=, compression = compression](benchmark::State& s) { QtWriter(s, grain, compression); })
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    }
    return RunRegisteredBenchmarks(argc, argv);
}

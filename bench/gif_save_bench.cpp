// Saving a texture as GIF against saving it as PNG, on the same picture in the same run.
//
// At start, a 1024 x 1024 texture with detail at every scale (gradients, waves and
// noise: far more than 256 colours, so the GIF encoder reduces them) is made in memory.
// Each iteration saves it through SavePicture as GIF and as PNG into a temporary folder,
// alternating which goes first. The reported time is the GIF save's (manual time); the
// counters give the mean PNG save (png_ms), the ratio of the two sums (x_png; goal: at
// most 3) and the PSNR in dB of the GIF read back against the texture (psnr_db).
//
// Run (Release build; under a minute):
//   build/bench/gif_save_bench
#include "imageio/picture_codec.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "run_benchmarks.h"
#include "synthetic_photo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kSide = 1024;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "gif_save_bench: %s\n", what);
    std::abort();
}

template <class Work> double SecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    const double mean = squares / (3.0 * a.width() * a.height());
    return 10 * std::log10(255.0 * 255.0 / mean);
}

void SaveGif(benchmark::State& state, const QImage& texture, const QTemporaryDir& folder)
{
    const QString gif = folder.filePath(QStringLiteral("texture.gif"));
    const QString png = folder.filePath(QStringLiteral("texture.png"));
    const auto save = [&texture](const QString& path, const char* code) {
        const tess::Done saved = tess::SavePicture(texture, path, *tess::FindSaveFormat(QString::fromLatin1(code)));
        if (!saved)
            Fail(qPrintable(saved.error));
    };
    double gifSum = 0;
    double pngSum = 0;
    bool gifFirst = true;
    for (auto _ : state) {
        if (!gifFirst)
            pngSum += SecondsOf([&] { save(png, "PNG"); });
        const double seconds = SecondsOf([&] { save(gif, "GIF"); });
        if (gifFirst)
            pngSum += SecondsOf([&] { save(png, "PNG"); });
        gifFirst = !gifFirst;
        gifSum += seconds;
        state.SetIterationTime(seconds);
    }
    const tess::PictureResult back = tess::LoadPicture(gif);
    if (!back)
        Fail(qPrintable(back.error));
    state.counters["png_ms"] = 1e3 * pngSum / double(state.iterations());
    state.counters["x_png"] = gifSum / pngSum;
    state.counters["psnr_db"] = Psnr(texture, back.value);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        Fail("no temporary folder");
    const QImage texture = SyntheticPhoto(kSide, kSide, 12, 0.01, 20261216);
    benchmark::RegisterBenchmark("Save/GIF/1024x1024",
                                 [&](benchmark::State& state) { SaveGif(state, texture, folder); })
        ->Iterations(6)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

// Opening a photo: LoadPicture against Qt's own JPEG reader on the same file.
//
// At start, a 6000 x 4000 picture with detail at every scale (gradients, waves and
// noise) is written with Qt as a quality-90 JPEG into a temporary folder. Each
// iteration opens that file both ways, alternating which goes first so both see the
// same caches and machine load: through the codec (read the file, take the format from
// the content, check the file is complete, read the declared size, decode with Qt's
// reader) and through QImageReader on the file, converted to Format_RGB32. The reported
// time is the codec's (manual time); the counters give the mean time of the plain Qt
// read (qimage_ms) and the ratio of the two sums (x_qimage). Goal: within 1.2 x.
//
// Run (Release build; about half a minute):
//   build/bench/open_bench
#include "imageio/picture_codec.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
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

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

template <class Work> double SecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "open_bench: %s\n", what);
    std::abort();
}

void OpenJpeg(benchmark::State& state, const QString& path)
{
    double codecSum = 0;
    double qtSum = 0;
    bool codecFirst = true;
    for (auto _ : state) {
        const auto readWithQt = [&] {
            qtSum += SecondsOf([&] {
                QImageReader reader(path);
                const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
                if (picture.isNull())
                    Fail("Qt could not read the JPEG");
                benchmark::DoNotOptimize(picture.constBits());
            });
        };
        if (!codecFirst)
            readWithQt();
        const double seconds = SecondsOf([&] {
            const tess::PictureResult opened = tess::LoadPicture(path);
            if (!opened)
                Fail(qPrintable(opened.error));
            benchmark::DoNotOptimize(opened.value.constBits());
        });
        if (codecFirst)
            readWithQt();
        codecFirst = !codecFirst;
        codecSum += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["qimage_ms"] = 1e3 * qtSum / double(state.iterations());
    state.counters["x_qimage"] = codecSum / qtSum;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    if (!folder.isValid() || !writer.write(SyntheticPhoto(kWidth, kHeight, 24)))
        Fail("could not write the JPEG");

    benchmark::RegisterBenchmark("Open/JPEG/6000x4000", [&path](benchmark::State& state) { OpenJpeg(state, path); })
        ->Iterations(12)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

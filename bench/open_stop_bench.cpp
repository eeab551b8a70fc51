// How soon opening a picture stops once asked: the time from another thread asking the
// decode to stop (as the window's Esc does) to DecodePicture's return, its picture freed.
//
// Each case decodes a photo-like picture held in memory; a decode is timed whole first,
// then each iteration asks the stop at 5 %, 15 %, ..., 95 % of that time in turn, so a
// progressive JPEG's scans and its rows are both met. The reported time is the wait
// after the stop (manual time); the counters give the whole decode (decode_ms) and the
// longest wait seen (longest_ms).
//
//   OpenStop/ProgressiveJpeg/8000/8000, OpenStop/Jpeg/..., OpenStop/Png/..., OpenStop/Tiff/...,
//   OpenStop/Bmp/..., OpenStop/Tga/..., OpenStop/Webp/..., OpenStop/Exr/...
//
// Goal: every wait under 0.2 s.
//
// Run (Release build):
//   build/bench/open_stop_bench
//   build/bench/open_stop_bench --benchmark_filter=ProgressiveJpeg
#include "engine/loop_pool.h"
#include "imageio/picture_codec.h"
#include "imageio/picture_decoder.h"
#include "imageio/picture_formats.h"

#include "run_benchmarks.h"
#include "stop_timing.h"
#include "synthetic_photo.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The decode's stop check: the benchmark's ask.
class Asked : public tess::StopCheck {
public:
    explicit Asked(const std::atomic<bool>& stopped) : stopped_(stopped) {}
    bool goOn() override { return !stopped_.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>& stopped_;
};

QByteArray WithQt(const QImage& picture, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

struct Kind {
    const char* suffix;
    QByteArray (*file)(const QImage& picture);
};

const Kind kKinds[] = {
    {"jpg", [](const QImage& p) { return WithQt(p, "jpeg", true); }},
    {"jpg", [](const QImage& p) { return WithQt(p, "jpeg", false); }},
    {"png", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"PNG"), {}).value; }},
    {"tif", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"TIF"), {}).value; }},
    {"bmp", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"BMP"), {}).value; }},
    {"tga", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"TGA"), {}).value; }},
    {"webp", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"WEBP"), {}).value; }},
    {"exr", [](const QImage& p) { return tess::EncodePicture(p, *tess::FindSaveFormat(u"EXR"), {}).value; }},
};

void openStop(benchmark::State& state, int kind)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const QByteArray file = kKinds[kind].file(SyntheticPhoto(width, height, 12));
    const QString suffix = QLatin1String(kKinds[kind].suffix);
    const Clock::time_point start = Clock::now();
    if (!tess::DecodePicture(file, suffix)) {
        state.SkipWithError("the picture does not decode");
        return;
    }
    const std::chrono::duration<double> whole = Clock::now() - start;

    TimeStops(state, whole, [&](const std::atomic<bool>& stopped) {
        Asked check(stopped);
        const tess::ScopedStopCheck named(&check);
        return bool(tess::DecodePicture(file, suffix)); // its picture goes here, if it came
    });
    state.counters["decode_ms"] = whole.count() * 1000;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({8000, 8000})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(openStop, ProgressiveJpeg, 0)->Apply(sizes)->Name("OpenStop/ProgressiveJpeg");
BENCHMARK_CAPTURE(openStop, Jpeg, 1)->Apply(sizes)->Name("OpenStop/Jpeg");
BENCHMARK_CAPTURE(openStop, Png, 2)->Apply(sizes)->Name("OpenStop/Png");
BENCHMARK_CAPTURE(openStop, Tiff, 3)->Apply(sizes)->Name("OpenStop/Tiff");
BENCHMARK_CAPTURE(openStop, Bmp, 4)->Apply(sizes)->Name("OpenStop/Bmp");
BENCHMARK_CAPTURE(openStop, Tga, 5)->Apply(sizes)->Name("OpenStop/Tga");
BENCHMARK_CAPTURE(openStop, Webp, 6)->Apply(sizes)->Name("OpenStop/Webp");
BENCHMARK_CAPTURE(openStop, Exr, 7)->Apply(sizes)->Name("OpenStop/Exr");

} // namespace

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

// Saving a 6000 x 4000 texture as PNG: the codec's save (our strip encoder, file
// written and synced) against Pillow's PNG writer at its defaults on the same pixels,
// in the same loop.
//
// At start a photo-like picture (gradients, waves and a little noise) goes through a
// quality-90 JPEG, is opened with the codec and made into a texture with the start
// settings, as the command line makes one; its R, G, B bytes are handed to Pillow
// (Debian's /usr/bin/python3), which times only its `save`. Cases: the save on every
// core (Save/6000x4000) and on one (Save/6000x4000/OneThread). Reported time: ours
// (manual time); counters: pillow_ms, x_pillow (our time over Pillow's), mb and
// pillow_mb (file sizes), x_size (our size over Pillow's).
// PNG_BENCH_PHOTO=FILE takes that picture (any size the codec opens) for the
// synthetic one. Goal: at most 1 s on 2 cores for 6000 x 4000 at x_size <= 1.03 on
// real photos.
//
// Run (Release build): build/bench/png_save_bench
#include "imageio/picture_codec.h"
#include "imageio/run/texture_pictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include "run_benchmarks.h"

#include "synthetic_photo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Fixture {
    QTemporaryDir folder;
    QImage texture;
    QString raw;
    int width = kWidth, height = kHeight;

    Fixture()
    {
        // A photo of one's own (PNG_BENCH_PHOTO=file), or the synthetic one.
        QString jpeg = qEnvironmentVariable("PNG_BENCH_PHOTO");
        if (jpeg.isEmpty()) {
            jpeg = folder.filePath(QStringLiteral("photo.jpg"));
            QImageWriter writer(jpeg, "jpeg");
            writer.setQuality(90);
            if (!writer.write(SyntheticPhoto(kWidth, kHeight, 5)))
                fail("cannot write the JPEG");
        }
        const tess::PictureResult opened = tess::LoadPicture(jpeg);
        if (!opened)
            fail("cannot open the photo");
        width = opened.value.width();
        height = opened.value.height();
        const tess::TextureSettings settings;
        const tess::CapturePlan plan = tess::PlanTexture(width, height, {0, 0, double(width), double(height)}, settings);
        texture = tess::MakeTexturePictures(opened.value, plan, settings).value.texture;
        raw = folder.filePath(QStringLiteral("texture.rgb"));
        QFile file(raw);
        const QImage rgb = texture.convertToFormat(QImage::Format_RGB888);
        if (!file.open(QIODevice::WriteOnly))
            fail("cannot write the raw pixels");
        for (int y = 0; y < rgb.height(); ++y)
            file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), qint64(rgb.width()) * 3);
    }

    [[noreturn]] static void fail(const char* why)
    {
        std::fprintf(stderr, "png_save_bench: %s\n", why);
        std::abort();
    }
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// Pillow's save of the raw pixels at its defaults: seconds and bytes.
std::pair<double, qint64> SaveWithPillow(const QString& raw, int width, int height, const QString& target)
{
    const char* script = "import sys, time, os\n"
                         "from PIL import Image\n"
                         "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                         "im = Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read())\n"
                         "t = time.perf_counter(); im.save(sys.argv[4]); t = time.perf_counter() - t\n"
                         "print(t, os.path.getsize(sys.argv[4]))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), raw,
                                                      QString::number(width), QString::number(height), target});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        Fixture::fail("Pillow failed");
    const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
    return {out.value(0).toDouble(), out.value(1).toLongLong()};
}

void savePng(benchmark::State& state, int threads)
{
    Fixture& f = fixture();
    const QString ours = f.folder.filePath(QStringLiteral("ours.png"));
    const QString theirs = f.folder.filePath(QStringLiteral("pillow.png"));
    const tess::SaveFormat& png = *tess::FindSaveFormat(u"PNG");
    double oursSum = 0, pillowSum = 0;
    qint64 oursBytes = 0, pillowBytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!tess::SavePicture(f.texture, ours, png, {0, threads}))
            Fixture::fail("the save failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        oursSum += seconds;
        oursBytes = QFileInfo(ours).size();
        const auto [pillowSeconds, bytes] = SaveWithPillow(f.raw, f.width, f.height, theirs);
        pillowSum += pillowSeconds;
        pillowBytes = bytes;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["pillow_ms"] = 1e3 * pillowSum / n;
    state.counters["x_pillow"] = oursSum / pillowSum;
    state.counters["mb"] = double(oursBytes) / 1e6;
    state.counters["pillow_mb"] = double(pillowBytes) / 1e6;
    state.counters["x_size"] = double(oursBytes) / double(pillowBytes);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("Save/6000x4000", [](benchmark::State& s) { savePng(s, 0); })
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/6000x4000/OneThread", [](benchmark::State& s) { savePng(s, 1); })
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

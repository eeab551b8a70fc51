// The first press of "Create Texture" in the window against the engine's texture run
// alone and against a memcpy of the texture's bytes into fresh memory, in the same loop.
//
// "Window" times, in a new main window (offscreen) showing the picture, from the press
// to the moment the texture and both previews are shown: the run on its worker and the
// swap. The seam reading follows on a worker. "Engine" times MakeTexturePictures: the
// two new pictures, capture, copy, blend. "memcpy" copies the texture's bytes into a
// fresh picture block (huge pages asked for), allocated for it. Counters: reading_ms
// (from the press to the reading shown), x_engine and x_memcpy (the window's time over
// each) and peak_bytes_per_pixel, the rise of the process's peak resident memory during
// the press, per work pixel.
// Iterations alternate whether the engine and the memcpy run before or after the press.
// Regions: 1024 x 1024, 4096 x 4096, 6000 x 4000, each the whole picture, no resize.
//
// Run (Release build): build/bench/run_bench
#include "engine/picture_blocks.h"
#include "imageio/run/texture_pictures.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x / 7 + y / 5) & 255, (x * y) & 255, int(random() & 255));
    }
    return image;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory from /proc/self/status (Linux): "VmHWM" the peak, "VmRSS" now; the
// peak is reset to now by writing 5 to clear_refs.
std::int64_t residentBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(std::strlen(field) + 1).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void firstPress(benchmark::State& state, int width, int height)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.bmp"));
    photo(width, height).save(path, "BMP");
    tess::FormMain::Services services = tess::FormMain::desktopServices();
    services.message = [](const tess::Message& message) {
        std::fprintf(stderr, "run_bench: %s\n", qPrintable(message.text));
        std::abort();
    };
    double windowSum = 0, readingSum = 0, engineSum = 0, memcpySum = 0, peakSum = 0;
    const tess::TextureSettings settings;
    const tess::CapturePlan plan = tess::PlanTexture(width, height, {0, 0, double(width), double(height)}, settings);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    bool baselinesFirst = false;
    for (auto _ : state) {
        tess::ProgramState shared;
        auto form = std::make_unique<tess::FormMain>(shared, services);
        form->openFile(path);
        while (form->busy()) // the picture is decoded on a worker
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QImage input = form->controls().inputPicture.Picture();
        QSignalSpy finished(form.get(), &tess::FormMain::runFinished);
        QSignalSpy read(form.get(), &tess::FormMain::seamsShown);

        // The engine's run and the memcpy, before the press in every other iteration, so
        // that neither side always meets memory the other has just given back.
        const auto baselines = [&] {
            engineSum += secondsOf([&] {
                const tess::Result<tess::TexturePictures> made = tess::MakeTexturePictures(input, plan, settings);
                benchmark::DoNotOptimize(made.value.texture.constBits());
            });
            memcpySum += secondsOf([&] {
                void* target = tess::AllocatePictureBlock(bytes);
                std::memcpy(target, input.constBits(), bytes);
                benchmark::DoNotOptimize(target);
                tess::FreePictureBlock(target);
            });
        };
        if (baselinesFirst)
            baselines();
        const std::int64_t before = residentBytes("VmRSS:");
        resetPeak();
        const auto pressed = std::chrono::steady_clock::now();
        const double window = secondsOf([&] {
            form->controls().createTexture->click();
            while (finished.isEmpty())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        peakSum += double(residentBytes("VmHWM:") - before) / (double(width) * height);
        while (read.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        readingSum += std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        if (form->controls().statusBar.PanelText(2) != QStringLiteral("Texture created"))
            state.SkipWithError("the run did not make a texture");
        form.reset();
        if (!baselinesFirst)
            baselines();
        baselinesFirst = !baselinesFirst;
        windowSum += window;
        state.SetIterationTime(window);
    }
    const double n = double(state.iterations());
    state.counters["reading_ms"] = 1e3 * readingSum / n;
    state.counters["engine_ms"] = 1e3 * engineSum / n;
    state.counters["memcpy_ms"] = 1e3 * memcpySum / n;
    state.counters["x_engine"] = windowSum / engineSum;
    state.counters["x_memcpy"] = windowSum / memcpySum;
    state.counters["peak_bytes_per_pixel"] = peakSum / n;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char* name;
        int width, height, iterations;
    } regions[] = {{"FirstPress/1024x1024", 1024, 1024, 10},
                   {"FirstPress/4096x4096", 4096, 4096, 5},
                   {"FirstPress/6000x4000", 6000, 4000, 5}};
    for (const auto& region : regions)
        benchmark::RegisterBenchmark(region.name, [region](benchmark::State& s) {
            firstPress(s, region.width, region.height);
        })->Iterations(region.iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

// Presses of "Create Texture" in the window against the engine's texture run alone and
// against a memcpy of the texture's bytes into fresh memory, in the same loop.
//
// "Window" times, in a main window (offscreen) showing the picture, from the press to
// the moment the texture and both previews are shown: the run on its worker and the
// swap. The seam reading follows on a worker. FirstPress is the first press in a new
// window, LaterPress a press after the first in one window; each waits first for the
// blocks the window touches ahead (after the open, after the texture before), as a
// user's pause would. "Engine" times MakeTexturePictures into two new picture blocks:
// capture, copy, blend and the first touch of its pictures; "engine_kept" the same run
// into two blocks kept and written before, as the window's are. "memcpy" copies the
// texture's bytes into a fresh picture block (huge pages asked for), allocated for it.
// Counters: reading_ms (from the press to the reading shown), ahead_ms (the wait for the
// blocks touched ahead), first_ms (the first press timed, which in the first benchmark a
// process runs meets memory the process has never had), x_engine, x_engine_kept and
// x_memcpy (the window's time over each) and peak_bytes_per_pixel, the rise of the
// process's peak resident memory during the press, per work pixel.
// Iterations alternate whether the engine and the memcpy run before or after the press.
// Regions: 1024 x 1024, 4096 x 4096, 6000 x 4000, each the whole picture, no resize.
//
// Run (Release build): build/bench/run_bench
#include "engine/picture_blocks.h"
#include "imageio/run/texture_pictures.h"
#include "ui/form_main.h"
#include "ui/texture_runner.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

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

// What one benchmark adds up over its iterations.
struct Sums {
    double window = 0, reading = 0, engine = 0, engineKept = 0, memcpy = 0, peak = 0, ahead = 0;
    double first = 0; // the first press timed: in the process's first benchmark, on memory it has never had
};

struct PressBench {
    int width, height;
    QString path;
    tess::TextureSettings settings;
    tess::CapturePlan plan;
    std::size_t bytes;
    Sums sums;
    // Two blocks touched once, for the engine's run into memory it has written before.
    tess::PicturePool kept{[] { return std::numeric_limits<std::uint64_t>::max(); }};

    PressBench(int w, int h, const QTemporaryDir& folder)
        : width(w), height(h), path(folder.filePath(QStringLiteral("bench.bmp"))),
          plan(tess::PlanTexture(w, h, {0, 0, double(w), double(h)}, settings)), bytes(std::size_t(w) * std::size_t(h) * 4)
    {
        photo(width, height).save(path, "BMP");
        kept.prepare(width, height, QImage::Format_RGB32, 2);
        kept.waitForTouching();
    }

    // A new window showing the picture, with the blocks it touches ahead after the open
    // touched (a user takes longer than that to press).
    std::unique_ptr<tess::FormMain> openWindow(tess::ProgramState& shared)
    {
        tess::FormMain::Services services = tess::FormMain::desktopServices();
        services.message = [](const tess::Message& message) {
            std::fprintf(stderr, "run_bench: %s\n", qPrintable(message.text));
            std::abort();
        };
        auto form = std::make_unique<tess::FormMain>(shared, services);
        form->openFile(path);
        while (form->busy()) // the picture is decoded on a worker
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        waitForTouching(*form);
        return form;
    }

    void waitForTouching(tess::FormMain& form)
    {
        sums.ahead += secondsOf([&] { form.findChild<tess::TextureRunner*>()->pool().waitForTouching(); });
    }

    // The engine's runs, into new blocks and into kept ones, and the memcpy.
    void baselines(const QImage& input)
    {
        for (tess::PicturePool* pool : {static_cast<tess::PicturePool*>(nullptr), &kept})
            (pool ? sums.engineKept : sums.engine) += secondsOf([&] {
                const tess::Result<tess::TexturePictures> made =
                    tess::MakeTexturePictures(input, plan, settings, {}, 0, pool);
                benchmark::DoNotOptimize(made.value.texture.constBits());
            });
        sums.memcpy += secondsOf([&] {
            void* target = tess::AllocatePictureBlock(bytes);
            std::memcpy(target, input.constBits(), bytes);
            benchmark::DoNotOptimize(target);
            tess::FreePictureBlock(target);
        });
    }

    // Presses "Create Texture", times it until the texture is shown, and waits for the
    // reading; the time is counted in the sums and returned for the iteration.
    double press(benchmark::State& state, tess::FormMain& form)
    {
        QSignalSpy finished(&form, &tess::FormMain::runFinished);
        QSignalSpy read(&form, &tess::FormMain::seamsShown);
        const std::int64_t before = residentBytes("VmRSS:");
        resetPeak();
        const auto pressed = std::chrono::steady_clock::now();
        const double window = secondsOf([&] {
            form.controls().createTexture->click();
            while (finished.isEmpty())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        sums.peak += double(residentBytes("VmHWM:") - before) / (double(width) * height);
        while (read.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sums.reading += std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        if (form.controls().statusBar.PanelText(2) != QStringLiteral("Texture created"))
            state.SkipWithError("the run did not make a texture");
        if (sums.window == 0)
            sums.first = window;
        sums.window += window;
        return window;
    }

    void report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        state.counters["reading_ms"] = 1e3 * sums.reading / n;
        state.counters["engine_ms"] = 1e3 * sums.engine / n;
        state.counters["memcpy_ms"] = 1e3 * sums.memcpy / n;
        state.counters["ahead_ms"] = 1e3 * sums.ahead / n;
        state.counters["first_ms"] = 1e3 * sums.first;
        state.counters["engine_kept_ms"] = 1e3 * sums.engineKept / n;
        state.counters["x_engine"] = sums.window / sums.engine;
        state.counters["x_engine_kept"] = sums.window / sums.engineKept;
        state.counters["x_memcpy"] = sums.window / sums.memcpy;
        state.counters["peak_bytes_per_pixel"] = sums.peak / n;
    }
};

// The first press in a new window. The baselines run before the press in every other
// iteration and after the window has gone in the others, so that neither side always
// meets memory the other has just given back.
void firstPress(benchmark::State& state, int width, int height)
{
    QTemporaryDir folder;
    PressBench bench(width, height, folder);
    bool baselinesFirst = false;
    for (auto _ : state) {
        tess::ProgramState shared;
        std::unique_ptr<tess::FormMain> form = bench.openWindow(shared);
        const QImage input = form->controls().inputPicture.Picture();
        if (baselinesFirst)
            bench.baselines(input);
        state.SetIterationTime(bench.press(state, *form));
        form.reset();
        if (!baselinesFirst)
            bench.baselines(input);
        baselinesFirst = !baselinesFirst;
    }
    bench.report(state);
}

// Presses after the first in one window, each after the blocks touched ahead once the
// texture before it was shown; the baselines alternate before and after the press.
void laterPress(benchmark::State& state, int width, int height)
{
    QTemporaryDir folder;
    PressBench bench(width, height, folder);
    tess::ProgramState shared;
    std::unique_ptr<tess::FormMain> form = bench.openWindow(shared);
    const QImage input = form->controls().inputPicture.Picture();
    bench.press(state, *form); // the first press, not counted
    bench.sums = {};
    bool baselinesFirst = false;
    for (auto _ : state) {
        bench.waitForTouching(*form);
        if (baselinesFirst)
            bench.baselines(input);
        state.SetIterationTime(bench.press(state, *form));
        if (!baselinesFirst)
            bench.baselines(input);
        baselinesFirst = !baselinesFirst;
    }
    bench.report(state);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char* name;
        int width, height, iterations;
    } regions[] = {{"1024x1024", 1024, 1024, 10}, {"4096x4096", 4096, 4096, 5}, {"6000x4000", 6000, 4000, 5}};
    const struct {
        const char* name;
        void (*run)(benchmark::State&, int, int);
    } presses[] = {{"FirstPress/", firstPress}, {"LaterPress/", laterPress}};
    for (const auto& press : presses)
        for (const auto& region : regions)
            benchmark::RegisterBenchmark((std::string(press.name) + region.name).c_str(), [press, region](benchmark::State& s) {
                press.run(s, region.width, region.height);
            })->Iterations(region.iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

// The whole texture run in the window against the engine's run alone.
//
// "Window" times pressing "Create Texture" on a 4096 x 4096 selection in the real main
// window (offscreen): the run into a new work picture and texture, and the tiling of
// both into the preview boxes. "Engine" times the same work on plain pictures with no
// window: MakeTexture and two TilePixels. The counter x_engine is the window's time over
// the engine's, measured in the same loop: the window's overhead. Cases: no resize, and
// resized to 2048 x 2048.
//
// Run (Release build): build/bench/run_bench
#include "engine/texture_run.h"
#include "engine/tile_pixels.h"
#include "imageio/picture_views.h"
#include "imageio/texture_pictures.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

constexpr int kSide = 4096;

QImage photo()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            line[x] = qRgb((x / 7 + y / 5) & 255, (x * y) & 255, int(random() & 255));
    }
    return image;
}

// What the window does, without the window: new pictures each run, as the window makes.
void engineRun(const QImage& input, const tess::TextureSettings& settings)
{
    const tess::CapturePlan plan = tess::PlanTexture(kSide, kSide, {0, 0, kSide, kSide}, settings);
    const tess::TexturePictures made = tess::MakeTexturePictures(input, plan, settings);
    for (const QImage* source : {&made.work, &made.texture}) {
        QImage tiles(3 * source->size(), QImage::Format_RGB32);
        tess::TilePixels(tess::viewOf(*source), tess::viewOf(tiles));
        benchmark::DoNotOptimize(tiles.constBits());
    }
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void wholeRun(benchmark::State& state, int outputSide)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.png"));
    photo().save(path, "PNG");
    tess::PublicDim shared;
    tess::FormMain::Services services = tess::FormMain::desktopServices();
    services.message = [](const tess::Message& message) {
        std::fprintf(stderr, "run_bench: %s\n", qPrintable(message.text));
        std::abort();
    };
    tess::FormMain form(shared, services);
    form.openFile(path);
    tess::MainControls& c = form.controls();
    const QImage input = c.inputPicture.Picture();
    tess::TextureSettings settings;
    if (outputSide > 0) {
        c.resize->setCheckState(Qt::Checked);
        c.outputWidth->setText(QString::number(outputSide));
        c.outputHeight->setText(QString::number(outputSide));
        settings.resize = true;
        settings.outputWidth = settings.outputHeight = outputSide;
    }
    double windowSum = 0, engineSum = 0;
    for (auto _ : state) {
        const double window = secondsOf([&] { c.createTexture->click(); });
        engineSum += secondsOf([&] { engineRun(input, settings); });
        windowSum += window;
        state.SetIterationTime(window);
    }
    if (c.statusBar.PanelText(2) != QStringLiteral("Texture created"))
        state.SkipWithError("the run did not make a texture");
    state.counters["engine_ms"] = 1e3 * engineSum / double(state.iterations());
    state.counters["x_engine"] = windowSum / engineSum;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("CreateTexture/4096", [](benchmark::State& s) { wholeRun(s, 0); })
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreateTexture/4096to2048", [](benchmark::State& s) { wholeRun(s, 2048); })
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

// The whole texture run in the window against the engine steps alone.
//
// "Window" times pressing "Create Texture" on a 4096 x 4096 selection in the real main
// window (offscreen): capture into the work picture, read, blend, write into the
// texture, rewrite the work picture, and tile both pictures into the preview boxes.
// "Engine" times the same steps on plain pictures and buffers with no window: the
// capture, the transfers, BlendEdges and TilePixels. The counter x_engine is the
// window's time over the engine's, measured in the same loop: the window's overhead.
// Cases: no resize, and resized to 2048 x 2048.
//
// Run (Release build): build/bench/run_bench
#include "engine/blend_edges.h"
#include "engine/capture_selection.h"
#include "engine/mod_bitmap.h"
#include "engine/tile_pixels.h"
#include "ui/form_main.h"

#include <QApplication>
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

tess::TopDownBgrxView viewOf(QImage& image) { return {image.bits(), image.width(), image.height(), image.bytesPerLine()}; }

// What the window does, without the window. Like the window's picture boxes, the
// pictures it draws into are kept from one run to the next; what the steps allocate
// (the work picture, the texture, the buffers) is new every run on both sides.
struct EngineRun {
    QImage tiles[2];

    void operator()(const QImage& input, int outputSide)
    {
        const tess::CapturePlan plan =
            tess::PlanCapture(kSide, kSide, {0, 0, kSide, kSide}, outputSide > 0, outputSide, outputSide);
        QImage work(plan.workWidth, plan.workHeight, QImage::Format_RGB32);
        tess::CaptureSelection({input.constBits(), kSide, kSide, input.bytesPerLine()}, plan, viewOf(work));
        tess::ModBitmap bitmap([](const std::string&) { std::abort(); });
        bitmap.ReadPixels(viewOf(work), bitmap.PixelBuffer);
        tess::BlendEdges(bitmap.PixelBuffer, 25, 25, tess::VerticalEdge::Bottom, tess::HorizontalEdge::Right);
        QImage texture(work.size(), QImage::Format_RGB32);
        bitmap.WritePixels(bitmap.PixelBuffer, viewOf(texture));
        bitmap.ReadPixels(viewOf(work), bitmap.PixelBuffer);
        bitmap.WritePixels(bitmap.PixelBuffer, viewOf(work));
        const QImage* sources[] = {&work, &texture};
        for (int i = 0; i < 2; ++i) {
            if (tiles[i].size() != 3 * work.size())
                tiles[i] = QImage(3 * work.size(), QImage::Format_RGB32);
            bitmap.ReadPixels({sources[i]->constBits(), work.width(), work.height(), work.bytesPerLine()},
                              bitmap.PixelBuffer);
            const tess::BottomUpBgrxBuffer tiled = tess::TilePixels(bitmap.PixelBuffer);
            bitmap.WritePixels(tiled, viewOf(tiles[i]));
            benchmark::DoNotOptimize(tiles[i].constBits());
        }
    }
};

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void wholeRun(benchmark::State& state, int outputSide)
{
    const QImage input = photo();
    tess::PublicDim shared;
    shared.InputName = "/photos/bench.png";
    tess::FormMain::Services services = tess::FormMain::desktopServices();
    services.message = [](tess::FormMain::MessageIcon, const QString&, const QString& text) {
        std::fprintf(stderr, "run_bench: %s\n", qPrintable(text));
        std::abort();
    };
    tess::FormMain form(shared, services);
    tess::FormMainControls& c = form.controls();
    c.PictureSrc.SetPicture(input);
    c.SelectSP.Move(0, 0, kSide, kSide);
    if (outputSide > 0) {
        c.CheckResize->setCheckState(Qt::Checked);
        c.TextW->setText(QString::number(outputSide));
        c.TextH->setText(QString::number(outputSide));
    }
    EngineRun engine;
    double windowSum = 0, engineSum = 0;
    for (auto _ : state) {
        const double window = secondsOf([&] { form.CmdCreate_Click(); });
        engineSum += secondsOf([&] { engine(input, outputSide); });
        windowSum += window;
        state.SetIterationTime(window);
    }
    if (c.StatusBar1.PanelText(2) != QStringLiteral("Texture created"))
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

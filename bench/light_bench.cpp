// Even light, the pattern period and the seam meter, against the mirror blend's texture
// run on the same picture in the same loop.
//
//   Light/EvenLight/1024/1024/T, /4096/4096/T: the texture run with the mirror blend and
//     even light (start radius), bounded to T threads (0: every usable core); counters:
//     the plain mirror run's mean time (mirror_ms) and the ratio of the sums (x_mirror)
//   Light/Period/...: MeasurePeriod on the picture
//   Light/SeamMeter/...: MeasureSeams of the picture, as the window and --report take it
//     of the region and of the texture after every run
//
// Iterations alternate which of the two runs first, so both see the same caches and load.
//
// Run (Release build):
//   build/bench/light_bench
//   build/bench/light_bench --benchmark_filter=EvenLight/4096
#include "engine/pattern_period.h"
#include "engine/seam_meter.h"
#include "engine/texture_run.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// A photo-like picture: grain over a slope of light and a pattern of 37 x 12 pixels.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bytes;
    Picture(int width, int height) : width(width), height(height), bytes(std::size_t(width) * height * 4)
    {
        std::mt19937 random(20270103);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int level = 60 + 80 * x / width + (y % 12 < 2 || x % 37 < 2 ? -30 : 0) + int(random() % 40);
                std::uint8_t* p = bytes.data() + (std::size_t(y) * width + x) * 4;
                p[0] = p[1] = p[2] = std::uint8_t(std::clamp(level, 0, 255));
                p[3] = 0xFF;
            }
    }
    tess::PictureView view() { return {bytes.data(), width, height, std::ptrdiff_t(width) * 4}; }
};

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `own` against the plain mirror run, alternating which goes first.
void againstMirror(benchmark::State& state, const std::function<void(Picture&, Picture&, Picture&, int)>& own)
{
    const int width = int(state.range(0)), height = int(state.range(1)), threads = int(state.range(2));
    Picture input(width, height), work(width, height), texture(width, height);
    const tess::TextureSettings mirror;
    const tess::CapturePlan plan = tess::PlanTexture(width, height, {0, 0, double(width), double(height)}, mirror);
    const auto mirrorRun = [&] {
        tess::MakeTexture(input.view(), plan, mirror, work.view(), texture.view(), tess::BestInstructionSet(), {},
                          threads);
    };
    mirrorRun(); // first touches out of the timing
    double ownSum = 0, mirrorSum = 0;
    bool ownFirst = true;
    for (auto _ : state) {
        double mine = 0, theirs = 0;
        if (ownFirst) {
            mine = seconds([&] { own(input, work, texture, threads); });
            theirs = seconds(mirrorRun);
        } else {
            theirs = seconds(mirrorRun);
            mine = seconds([&] { own(input, work, texture, threads); });
        }
        ownFirst = !ownFirst;
        benchmark::ClobberMemory();
        ownSum += mine;
        mirrorSum += theirs;
        state.SetIterationTime(mine);
    }
    state.counters["mirror_ms"] = 1e3 * mirrorSum / double(state.iterations());
    state.counters["x_mirror"] = ownSum / mirrorSum;
}

void evenLight(benchmark::State& state)
{
    againstMirror(state, [](Picture& input, Picture& work, Picture& texture, int threads) {
        tess::TextureSettings settings;
        settings.evenLight = true;
        const tess::CapturePlan plan =
            tess::PlanTexture(input.width, input.height, {0, 0, double(input.width), double(input.height)}, settings);
        tess::MakeTexture(input.view(), plan, settings, work.view(), texture.view(), tess::BestInstructionSet(), {},
                          threads);
    });
}

void period(benchmark::State& state)
{
    againstMirror(state, [](Picture& input, Picture&, Picture&, int threads) {
        benchmark::DoNotOptimize(tess::MeasurePeriod(input.view(), threads));
    });
}

void seamMeter(benchmark::State& state)
{
    againstMirror(state, [](Picture& input, Picture&, Picture&, int) {
        benchmark::DoNotOptimize(tess::MeasureSeams(input.view()));
    });
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int side : {1024, 4096})
        for (const int threads : {1, 2, 0})
            b->Args({side, side, threads});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(evenLight)->Apply(sizes)->Name("Light/EvenLight");
BENCHMARK(period)->Apply(sizes)->Name("Light/Period");
BENCHMARK(seamMeter)->Apply(sizes)->Name("Light/SeamMeter");

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

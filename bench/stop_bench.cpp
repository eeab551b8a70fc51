// How soon a texture run stops once asked: the time from another thread asking it to
// stop (as the window's Esc does) to MakeTexture's return, at a share of the whole run.
//
// Each case resizes a random 8-bit picture to the given size with a method, as the
// window does for a "Resize:" to a large texture; a run is timed whole first, then each
// iteration asks the stop at 5 %, 15 %, ..., 95 % of that time in turn, so every stage
// (the resample, the copy, the method) is met. The reported time is the wait after the
// stop (manual time); the counters give the whole run (run_ms) and the longest wait
// seen (longest_ms).
//
//   Stop/Mirror/6000/4000, Stop/Smooth/..., Stop/Cut/...: from 3000 x 2000 to 6000 x 4000
//   Stop/.../12000/8000: from 6000 x 4000 to 12000 x 8000
//
// Goal: every wait under 0.2 s.
//
// Run (Release build):
//   build/bench/stop_bench
//   build/bench/stop_bench --benchmark_filter=Smooth/12000
#include "engine/texture_run.h"

#include "run_benchmarks.h"
#include "stop_timing.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
    int width, height;
    std::vector<std::uint8_t> bytes;
    Picture(int width, int height, std::uint64_t seed) : width(width), height(height), bytes(std::size_t(width) * height * 4)
    {
        std::mt19937_64 random(seed);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + i, &word, 8);
        }
    }
    tess::PictureView view() { return {bytes.data(), width, height, std::ptrdiff_t(width) * 4, tess::PixelLayout::Bgrx8}; }
};

void stop(benchmark::State& state, tess::TextureMethod method)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    Picture input(width / 2, height / 2, 7), work(width, height, 8), texture(width, height, 9);
    tess::TextureSettings settings;
    settings.method = method;
    settings.resize = true;
    settings.outputWidth = width;
    settings.outputHeight = height;
    const tess::CapturePlan plan = tess::PlanTexture(input.width, input.height,
                                                     {0, 0, double(input.width), double(input.height)}, settings);
    const auto run = [&](const tess::RunProgress& progress) {
        return tess::MakeTexture(input.view(), plan, settings, work.view(), texture.view(), tess::BestInstructionSet(),
                                 progress);
    };
    const Clock::time_point start = Clock::now();
    run({});
    const std::chrono::duration<double> whole = Clock::now() - start;

    TimeStops(state, whole, [&](const std::atomic<bool>& stopped) {
        return run([&](int) { return !stopped.load(); });
    });
    state.counters["run_ms"] = whole.count() * 1000;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({6000, 4000})->Args({12000, 8000})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(stop, Mirror, tess::TextureMethod::Mirror)->Apply(sizes)->Name("Stop/Mirror");
BENCHMARK_CAPTURE(stop, Smooth, tess::TextureMethod::Smooth)->Apply(sizes)->Name("Stop/Smooth");
BENCHMARK_CAPTURE(stop, Cut, tess::TextureMethod::Cut)->Apply(sizes)->Name("Stop/Cut");

} // namespace

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

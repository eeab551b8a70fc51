// The texture methods' speed, as ratios to the mirror blend.
//
// Each case runs the whole texture run (capture 1:1, copy, the method) on a random
// picture of the given size, and in the same loop the same run with the mirror blend,
// into work and texture pictures written before (.../Written) or allocated for the run
// as the window and the command line do (.../Fresh, page faults included). Iterations alternate which of the two
// runs first, so both see the same caches and machine load. The reported time is the
// method's (manual time); the counters give the mirror run's mean time (mirror_ms) and
// the ratio of the two sums (x_mirror).
//
//   Methods/Smooth/Written/1024/1024, /4096/4096, /6000/4000, and .../Fresh/...
//   Methods/Cut/...
//   Methods/Smooth16/Written/...: the same on a 16-bit RGB picture
//   Methods/SmoothFloat/Written/..., Methods/CutFloat/Written/...: on a float RGB picture
//   (OpenEXR's), against the mirror blend of the same picture
//   Methods/Smooth/Threads/4096/4096/T, Methods/Smooth16/Threads/...: bounded to T
//   threads (T = 1, 2, 4, 8, and 0 for every usable core)
//
// Every case but .../Threads/... runs on every usable core (taskset narrows them).
//
// Goals at 4096 x 4096: Smooth within 4 x the mirror run, Cut within 2 x.
//
// Run (Release build):
//   build/bench/methods_bench
//   build/bench/methods_bench --benchmark_filter=Smooth/4096
#include "bench_pictures.h"
#include "engine/texture_run.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using bench::Picture;

// One texture run, timed. Fresh: the work picture and texture are new blocks, as the
// window and the command line allocate them, so their page faults count.
double runOnce(Picture& input, Picture& work, Picture& texture, tess::TextureMethod method, bool fresh, int threads)
{
    tess::TextureSettings settings;
    settings.method = method;
    const tess::CapturePlan plan =
        tess::PlanTexture(input.width, input.height, {0, 0, double(input.width), double(input.height)}, settings);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<std::uint8_t[]> freshWork, freshTexture;
    tess::PictureView workView = work.view(), textureView = texture.view();
    if (fresh) {
        freshWork.reset(new std::uint8_t[work.bytes.size()]);
        freshTexture.reset(new std::uint8_t[texture.bytes.size()]);
        workView.data = freshWork.get();
        textureView.data = freshTexture.get();
    }
    tess::MakeTexture(input.view(), plan, settings, workView, textureView, tess::BestInstructionSet(), {}, threads);
    benchmark::ClobberMemory();
    freshWork.reset();
    freshTexture.reset();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void timeMethod(benchmark::State& state, tess::TextureMethod method, bool fresh, tess::PixelLayout layout, int threads)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    Picture input(width, height, layout, 20261216), work(width, height, layout, 1), texture(width, height, layout, 2);
    runOnce(input, work, texture, method, false, threads); // first touches out of the timing
    double methodSum = 0, mirrorSum = 0;
    bool methodFirst = true;
    for (auto _ : state) {
        double own = 0, mirror = 0;
        if (methodFirst) {
            own = runOnce(input, work, texture, method, fresh, threads);
            mirror = runOnce(input, work, texture, tess::TextureMethod::Mirror, fresh, threads);
        } else {
            mirror = runOnce(input, work, texture, tess::TextureMethod::Mirror, fresh, threads);
            own = runOnce(input, work, texture, method, fresh, threads);
        }
        methodFirst = !methodFirst;
        methodSum += own;
        mirrorSum += mirror;
        state.SetIterationTime(own);
    }
    const double iterations = double(state.iterations());
    state.counters["mirror_ms"] = 1e3 * mirrorSum / iterations;
    state.counters["x_mirror"] = methodSum / mirrorSum;
}

// On every usable core, as the window runs it.
void methods(benchmark::State& state, tess::TextureMethod method, bool fresh, tess::PixelLayout layout)
{
    timeMethod(state, method, fresh, layout, 0);
}

// Bounded to the third argument's number of threads.
void smoothOnThreads(benchmark::State& state, tess::PixelLayout layout)
{
    timeMethod(state, tess::TextureMethod::Smooth, false, layout, int(state.range(2)));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1024, 1024})->Args({4096, 4096})->Args({6000, 4000})->UseManualTime()->Unit(benchmark::kMillisecond);
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    for (const int threads : {1, 2, 4, 8, 0}) // 0: every usable core
        b->Args({4096, 4096, threads});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

constexpr tess::PixelLayout kRgb8 = tess::PixelLayout::Bgrx8, kRgb16 = tess::PixelLayout::Rgbx16,
                            kRgbFloat = tess::PixelLayout::Rgbx32F;
BENCHMARK_CAPTURE(methods, SmoothWritten, tess::TextureMethod::Smooth, false, kRgb8)->Apply(sizes)->Name("Methods/Smooth/Written");
BENCHMARK_CAPTURE(methods, CutWritten, tess::TextureMethod::Cut, false, kRgb8)->Apply(sizes)->Name("Methods/Cut/Written");
BENCHMARK_CAPTURE(methods, SmoothFresh, tess::TextureMethod::Smooth, true, kRgb8)->Apply(sizes)->Name("Methods/Smooth/Fresh");
BENCHMARK_CAPTURE(methods, CutFresh, tess::TextureMethod::Cut, true, kRgb8)->Apply(sizes)->Name("Methods/Cut/Fresh");
// 16-bit colour: the smooth method's transforms run in double there.
BENCHMARK_CAPTURE(methods, Smooth16Written, tess::TextureMethod::Smooth, false, kRgb16)->Apply(sizes)->Name("Methods/Smooth16/Written");
BENCHMARK_CAPTURE(methods, SmoothFloatWritten, tess::TextureMethod::Smooth, false, kRgbFloat)->Apply(sizes)->Name("Methods/SmoothFloat/Written");
BENCHMARK_CAPTURE(methods, CutFloatWritten, tess::TextureMethod::Cut, false, kRgbFloat)->Apply(sizes)->Name("Methods/CutFloat/Written");
BENCHMARK_CAPTURE(smoothOnThreads, Smooth, kRgb8)->Apply(threadCounts)->Name("Methods/Smooth/Threads");
BENCHMARK_CAPTURE(smoothOnThreads, Smooth16, kRgb16)->Apply(threadCounts)->Name("Methods/Smooth16/Threads");

} // namespace

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

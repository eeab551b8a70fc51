// The patch method's speed: its plan (the pyramid, PatchMatch and the votes, the rim's
// cut and each band pixel's copy) and its apply (the copies made) on a photo-like
// picture (waves, edges and grain, so patches have something to match and are not all
// alike), at the start strength 25.
// The counters give the plan's and the apply's mean times and the ratio of the whole
// method to the mirror blend of the same picture (x_mirror), timed in the same loop.
//
//   Patch/1024/1024, Patch/4096/4096: 8-bit RGB, on every usable core
//   Patch16/1024/1024, ...: the same picture at 16 bits
//
// Goals: 1024 x 1024 within 1 s and 4096 x 4096 within 10 s on 2 cores:
//   taskset -c 0,1 build/bench/patch_bench
#include "engine/blend_edges.h"
#include "engine/patch_texture.h"
#include "engine/pixel_samples.h"
#include "engine/texture_run.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Picture {
    int width, height;
    tess::PixelLayout layout;
    std::vector<std::uint8_t> bytes;

    Picture(int width, int height, tess::PixelLayout layout)
        : width(width), height(height), layout(layout),
          bytes(std::size_t(width) * std::size_t(height) * std::size_t(tess::FactsOf(layout).pixelBytes()))
    {
        std::mt19937 random(20270103);
        std::uniform_int_distribution<int> grain(-18, 18);
        const tess::LayoutFacts facts = tess::FactsOf(layout);
        const int scale = facts.maxSample() / 255;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Stones: cells of a coarse grid with their own shade and a dark joint.
                const int cell = ((x / 37) * 7 + (y / 29) * 13) % 5;
                const bool joint = x % 37 < 2 || y % 29 < 2;
                const double wave = 30 * std::sin(x * 0.031) * std::cos(y * 0.017);
                std::uint8_t* pixel = bytes.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) *
                                                         std::size_t(facts.pixelBytes());
                for (int lane = 0; lane < 3; ++lane) {
                    const int value = std::clamp(
                        int(std::lrint(joint ? 40 : 90 + 25 * cell + wave + 10 * lane)) + grain(random), 0, 255);
                    tess::WithLayout(layout, [&](auto samples) {
                        using S = decltype(samples);
                        S::put(pixel, S::kColourLanes[lane % S::kColours], long(value) * scale);
                    });
                }
            }
    }
    tess::PictureView view()
    {
        return {bytes.data(), width, height, std::ptrdiff_t(width) * tess::FactsOf(layout).pixelBytes(), layout};
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void patch(benchmark::State& state, tess::PixelLayout layout)
{
    const Picture source(int(state.range(0)), int(state.range(1)), layout);
    Picture texture = source;
    tess::TextureSettings settings;
    settings.method = tess::TextureMethod::Patch;
    double planSum = 0, applySum = 0, mirrorSum = 0;
    for (auto _ : state) {
        texture.bytes = source.bytes;
        auto start = std::chrono::steady_clock::now();
        const tess::PatchPlan plan = tess::PlanPatch(texture.view(), settings);
        const double planned = secondsSince(start);
        start = std::chrono::steady_clock::now();
        tess::ApplyPatch(plan, texture.view());
        const double applied = secondsSince(start);
        benchmark::ClobberMemory();
        texture.bytes = source.bytes;
        start = std::chrono::steady_clock::now();
        tess::BlendEdges(texture.view(), settings.verticalStrength, settings.horizontalStrength, settings.verticalEdge,
                         settings.horizontalEdge);
        mirrorSum += secondsSince(start);
        planSum += planned;
        applySum += applied;
        state.SetIterationTime(planned + applied);
    }
    const double iterations = double(state.iterations());
    state.counters["plan_ms"] = 1e3 * planSum / iterations;
    state.counters["apply_ms"] = 1e3 * applySum / iterations;
    state.counters["x_mirror"] = (planSum + applySum) / mirrorSum;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1024, 1024})->Args({4096, 4096})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK_CAPTURE(patch, Rgb8, tess::PixelLayout::Bgrx8)->Apply(sizes)->Name("Patch");
BENCHMARK_CAPTURE(patch, Rgb16, tess::PixelLayout::Rgbx16)->Apply(sizes)->Name("Patch16");

} // namespace

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

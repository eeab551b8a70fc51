// A material's run against one map's: five maps made by one plan, as ratios to the run
// of the colour map alone.
//
// Each case runs the whole texture run (capture 1:1, copy, plan, apply) on random maps
// of the given size, written before, and in the same loop the run of the colour map
// alone. Iterations alternate which of the two runs first, so both see the same caches
// and machine load. The reported time is the material's (manual time); the counters give
// the one map's mean time (one_ms) and the ratio of the two sums (x_one).
//
//   Material/Cut/1024/1024: colour, normal (8 bits), height (16 bits grey), roughness
//   and occlusion, the cut planned once from the colour with the height weighted in
//   Material/CutNoHeight/1024/1024: the same with a second mask in the height's place, so
//   the colour guides as it is
//   Material/Patch/...: the patch method, its plan (the costly part) made once from the
//   colour with the height weighted in
//   Material/Mirror/..., Material/Smooth/...: the same with those methods, which decide
//   nothing shared (smooth works per map)
//
// On every usable core (taskset narrows them): every map's capture and copy in blocks
// shared among them (a thread for every 4 MB of work pictures), the maps applied side by side.
//
// Goal at 1024 x 1024: five maps within 1.5 x one map, for a method whose plan is shared.
//
// Run (Release build), on two cores as the README's table, the run before a change beside
// the run after it:
//   taskset -c 0,1 build/bench/material_bench
#include "bench_pictures.h"
#include "engine/texture_run.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

using bench::Picture;

struct Map {
    Picture input, work, texture;
    tess::MapRole role;
};

std::vector<Map> materialOf(int width, int height, bool withHeight)
{
    const std::pair<tess::PixelLayout, tess::MapRole> maps[] = {
        {tess::PixelLayout::Bgrx8, tess::MapRole::Colour}, {tess::PixelLayout::Bgrx8, tess::MapRole::NormalGl},
        {tess::PixelLayout::Grey16, withHeight ? tess::MapRole::Height : tess::MapRole::Mask},
        {tess::PixelLayout::Bgrx8, tess::MapRole::Mask}, {tess::PixelLayout::Bgrx8, tess::MapRole::Mask}};
    std::vector<Map> material;
    std::uint64_t seed = 20270103;
    for (const auto& [layout, role] : maps)
        material.push_back({Picture(width, height, layout, seed++), Picture(width, height, layout, 1),
                            Picture(width, height, layout, 2), role});
    return material;
}

// The run of the first `count` maps, timed.
double runOnce(std::vector<Map>& material, std::size_t count, tess::TextureMethod method)
{
    tess::TextureSettings settings;
    settings.method = method;
    const Picture& first = material.front().input;
    const tess::CapturePlan plan =
        tess::PlanTexture(first.width, first.height, {0, 0, double(first.width), double(first.height)}, settings);
    std::vector<tess::MaterialMap> views;
    for (std::size_t i = 0; i < count; ++i)
        views.push_back({material[i].input.view(), material[i].role, material[i].work.view(), material[i].texture.view()});
    const auto start = std::chrono::steady_clock::now();
    tess::MakeMaterial(views, plan, settings);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void materials(benchmark::State& state, tess::TextureMethod method, bool withHeight)
{
    std::vector<Map> material = materialOf(int(state.range(0)), int(state.range(1)), withHeight);
    const std::size_t all = material.size();
    runOnce(material, all, method); // first touches out of the timing
    double allSum = 0, oneSum = 0;
    bool allFirst = true;
    for (auto _ : state) {
        double whole = 0, one = 0;
        if (allFirst) {
            whole = runOnce(material, all, method);
            one = runOnce(material, 1, method);
        } else {
            one = runOnce(material, 1, method);
            whole = runOnce(material, all, method);
        }
        allFirst = !allFirst;
        allSum += whole;
        oneSum += one;
        state.SetIterationTime(whole);
    }
    const double iterations = double(state.iterations());
    state.counters["one_ms"] = 1e3 * oneSum / iterations;
    state.counters["x_one"] = allSum / oneSum;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1024, 1024})->Args({4096, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(materials, Cut, tess::TextureMethod::Cut, true)->Apply(sizes)->Name("Material/Cut");
BENCHMARK_CAPTURE(materials, CutNoHeight, tess::TextureMethod::Cut, false)->Apply(sizes)->Name("Material/CutNoHeight");
BENCHMARK_CAPTURE(materials, Patch, tess::TextureMethod::Patch, true)->Apply(sizes)->Name("Material/Patch");
BENCHMARK_CAPTURE(materials, Mirror, tess::TextureMethod::Mirror, true)->Apply(sizes)->Name("Material/Mirror");
BENCHMARK_CAPTURE(materials, Smooth, tess::TextureMethod::Smooth, true)->Apply(sizes)->Name("Material/Smooth");

} // namespace

int main(int argc, char** argv) { return RunRegisteredBenchmarks(argc, argv); }

// Engine speed, measured against memcpy.
//
// Each case times one engine operation on a 4096 x 4096 picture and, in the same loop,
// a baseline: allocate a fresh block, memcpy the number of bytes the operation writes
// into it, free it. Iterations alternate which of the two runs first, so both see the
// same caches, page faults and machine load. The reported time is the operation's alone
// (manual time, including what it allocates and frees); the counters give the mean
// baseline time (memcpy_ms) and the ratio of the two sums (x_memcpy). Cases that write
// into pictures written before (BlendEdges in place, the .../Written cases) are also
// held against a memcpy into a block written before (written_ms, x_written).
//
//   MakeTexture/4096          capture 1:1 into a fresh work picture, copy it    baseline: 2*W*H*4 bytes
//                             into a fresh texture, blend (start settings)
//   MakeTexture/4096/PictureBlocks  the same into fresh picture blocks        baseline: 2*W*H*4 bytes
//                             (huge pages asked for)
//   MakeTexture/4096/Written  the same into pictures written before            baseline: 2*W*H*4 bytes
//   BlendEdges/...            in place, both strengths equal                    baseline: W*H*4 bytes
//   BlendEdges/.../Rgbx16 ... the same on another pixel layout (portable code)  baseline: its bytes
//   Resample/...              Catmull-Rom capture into a fresh work picture     baseline: its bytes
//
// Goals: MakeTexture within 1.5 x memcpy; BlendEdges at strength 100
// within 4 x memcpy.
//
// Run (Release build; the whole suite takes a minute or two):
//   build/bench/engine_bench
//   build/bench/engine_bench --benchmark_filter=MakeTexture
#include "engine/picture_view.h"
#include "engine/blend_edges.h"
#include "engine/capture_selection.h"
#include "engine/picture_blocks.h"
#include "engine/texture_run.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;
constexpr std::size_t kPictureBytes = std::size_t(kSide) * kSide * 4;
constexpr std::size_t kLargestCopy = 4 * kPictureBytes; // the resample to 8192 x 8192

// Inputs shared by all cases, made once. Every byte is written, so no read is served
// by the kernel's shared zero page.
struct Inputs {
    std::vector<std::uint8_t> picture = randomBytes(kPictureBytes); // top-down, bytesPerLine = 4W
    std::vector<std::uint8_t> copySource;                           // baseline source, largest size

    Inputs() : copySource(kLargestCopy)
    {
        for (std::size_t offset = 0; offset < kLargestCopy; offset += kPictureBytes)
            std::memcpy(copySource.data() + offset, picture.data(), kPictureBytes);
    }

    tess::ConstPictureView pictureView() const { return {picture.data(), kSide, kSide, std::ptrdiff_t(kSide) * 4}; }

    static std::vector<std::uint8_t> randomBytes(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        std::mt19937_64 random(20240611);
        for (std::size_t i = 0; i < count; i += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + i, &word, 8);
        }
        return bytes;
    }
};

Inputs& inputs()
{
    static Inputs shared;
    return shared;
}

// Reads one byte of a result before it is freed, so its writing cannot be skipped.
void touch(const std::uint8_t* bytes, std::size_t count)
{
    benchmark::DoNotOptimize(bytes[count / 2]);
    benchmark::ClobberMemory();
}

template <class Work>
double secondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

std::uint8_t* allocateOrStop(std::size_t bytes)
{
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!block && bytes != 0) {
        std::fprintf(stderr, "engine_bench: out of memory\n");
        std::abort();
    }
    benchmark::DoNotOptimize(block);
    return block;
}

// A square picture in memory of its own, rows without padding: fresh from the system,
// or written once so that later writes pay no page faults; from malloc, or a picture
// block that asks for huge pages. A side of 0 holds nothing.
struct OwnedPicture {
    int side;
    bool block;
    std::uint8_t* bytes;
    explicit OwnedPicture(int side, bool writtenBefore = false, bool block = false)
        : side(side), block(block),
          bytes(block ? static_cast<std::uint8_t*>(tess::AllocatePictureBlock(byteCount())) : allocateOrStop(byteCount()))
    {
        if (writtenBefore)
            std::memset(bytes, 1, byteCount());
    }
    OwnedPicture(const OwnedPicture&) = delete;
    OwnedPicture& operator=(const OwnedPicture&) = delete;
    ~OwnedPicture() { block ? tess::FreePictureBlock(bytes) : std::free(bytes); }
    std::size_t byteCount() const { return std::size_t(side) * std::size_t(side) * 4; }
    tess::PictureView view() const { return {bytes, side, side, std::ptrdiff_t(side) * 4}; }
};

// The baseline: what writing `bytes` bytes costs at best, page faults included.
void copyIntoFreshBlock(const std::uint8_t* source, std::size_t bytes)
{
    std::uint8_t* block = allocateOrStop(bytes);
    std::memcpy(block, source, bytes);
    touch(block, bytes);
    std::free(block);
}

// Which baselines a case is held against. Every case gets the copy into a fresh block.
// A case that works in place also gets a copy into a block written before: where first
// writes to fresh pages are dear (virtual machines) the fresh copy is mostly page
// faults, which an in-place operation never pays.
enum class Baselines { Fresh, FreshAndWritten };

// Times `operation` and the memcpy baselines of `baselineBytes` from `baselineSource`
// in one loop and reports the operation's time with the counters.
void measureAgainstMemcpy(benchmark::State& state, const std::uint8_t* baselineSource, std::size_t baselineBytes,
                          Baselines baselines, const std::function<void()>& operation)
{
    const bool written = baselines == Baselines::FreshAndWritten;
    std::vector<std::uint8_t> writtenBlock(written ? baselineBytes : 0, 1);
    double freshSum = 0;
    double writtenSum = 0;
    double operationSum = 0;
    bool baselineFirst = true;
    for (auto _ : state) {
        const auto runBaselines = [&] {
            freshSum += secondsOf([&] { copyIntoFreshBlock(baselineSource, baselineBytes); });
            if (written)
                writtenSum += secondsOf([&] {
                    std::memcpy(writtenBlock.data(), baselineSource, baselineBytes);
                    touch(writtenBlock.data(), baselineBytes);
                });
        };
        if (baselineFirst)
            runBaselines();
        const double seconds = secondsOf(operation);
        if (!baselineFirst)
            runBaselines();
        baselineFirst = !baselineFirst;
        operationSum += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = double(state.iterations());
    state.counters["memcpy_ms"] = 1e3 * freshSum / iterations;
    state.counters["x_memcpy"] = operationSum / freshSum;
    if (written) {
        state.counters["written_ms"] = 1e3 * writtenSum / iterations;
        state.counters["x_written"] = operationSum / writtenSum;
    }
}

// ---- the cases -------------------------------------------------------------------

// Into fresh pictures each time, as a run that allocates its work picture and texture
// pays for them, or into pictures written before, as a caller that keeps its own.
void makeTexture(benchmark::State& state, bool fresh, bool blocks = false)
{
    Inputs& in = inputs();
    const tess::TextureSettings settings;
    const tess::CapturePlan plan = tess::PlanTexture(kSide, kSide, {0, 0, kSide, kSide}, settings);
    const OwnedPicture keptWork(fresh ? 0 : kSide, true), keptTexture(fresh ? 0 : kSide, true);
    measureAgainstMemcpy(state, in.copySource.data(), 2 * kPictureBytes,
                         fresh ? Baselines::Fresh : Baselines::FreshAndWritten, [&] {
                             const OwnedPicture freshWork(fresh ? kSide : 0, false, blocks),
                                 freshTexture(fresh ? kSide : 0, false, blocks);
                             const OwnedPicture& work = fresh ? freshWork : keptWork;
                             const OwnedPicture& texture = fresh ? freshTexture : keptTexture;
                             tess::MakeTexture(in.pictureView(), plan, settings, work.view(), texture.view());
                             touch(work.bytes, work.byteCount());
                             touch(texture.bytes, texture.byteCount());
                         });
}

void blendEdges(benchmark::State& state, int strength, tess::VerticalEdge vertical, tess::HorizontalEdge horizontal,
                tess::InstructionSet set, tess::PixelLayout layout = tess::PixelLayout::Bgrx8)
{
    if (!tess::InstructionSetAvailable(set)) {
        state.SkipWithError("instruction set not available on this processor");
        return;
    }
    Inputs& in = inputs();
    // Blending the same picture again and again costs the same each time: the work does
    // not depend on the values (with alpha, random bytes make nearly every pair of
    // alphas differ, so the colours take the premultiplied form: the dearer one). A copy
    // keeps the shared bytes intact for other cases; the baseline copies as many bytes.
    const int pixelBytes = tess::FactsOf(layout).pixelBytes();
    const std::size_t bytes = std::size_t(kSide) * kSide * std::size_t(pixelBytes);
    std::vector<std::uint8_t> picture(in.copySource.begin(), in.copySource.begin() + std::ptrdiff_t(bytes));
    const tess::PictureView view(picture.data(), kSide, kSide, std::ptrdiff_t(kSide) * pixelBytes, layout);
    measureAgainstMemcpy(state, in.copySource.data(), bytes, Baselines::FreshAndWritten, [&] {
        tess::BlendEdges(view, strength, strength, vertical, horizontal, set);
        touch(picture.data(), bytes);
    });
}

void resample(benchmark::State& state, int outputSide)
{
    Inputs& in = inputs();
    const std::size_t workBytes = std::size_t(outputSide) * outputSide * 4;
    measureAgainstMemcpy(state, in.copySource.data(), workBytes, Baselines::Fresh, [&] {
        const tess::CapturePlan plan =
            tess::PlanCapture(kSide, kSide, tess::SelectionRect{0, 0, kSide, kSide}, true, outputSide, outputSide);
        const OwnedPicture work(outputSide);
        tess::CaptureSelection(in.pictureView(), plan, work.view());
        touch(work.bytes, workBytes);
    });
}

struct Case {
    std::string name;
    int iterations; // fixed, so that the whole suite stays within a minute or two
    std::function<void(benchmark::State&)> run;
};

std::vector<Case> cases()
{
    using tess::HorizontalEdge;
    using tess::InstructionSet;
    using tess::VerticalEdge;
    const InstructionSet best = tess::BestInstructionSet();
    const auto blend = [](int strength, VerticalEdge v, HorizontalEdge h, InstructionSet set,
                          tess::PixelLayout layout = tess::PixelLayout::Bgrx8) {
        return [=](benchmark::State& state) { blendEdges(state, strength, v, h, set, layout); };
    };
    using tess::PixelLayout;
    std::vector<Case> all{
        {"MakeTexture/4096", 20, [](benchmark::State& state) { makeTexture(state, true); }},
        {"MakeTexture/4096/PictureBlocks", 20, [](benchmark::State& state) { makeTexture(state, true, true); }},
        {"MakeTexture/4096/Written", 20, [](benchmark::State& state) { makeTexture(state, false); }},
        {"BlendEdges/4096/s25/BottomRight", 20, blend(25, VerticalEdge::Bottom, HorizontalEdge::Right, best)},
        {"BlendEdges/4096/s100/BottomRight", 20, blend(100, VerticalEdge::Bottom, HorizontalEdge::Right, best)},
        {"BlendEdges/4096/s100/TopLeft", 20, blend(100, VerticalEdge::Top, HorizontalEdge::Left, best)},
        {"BlendEdges/4096/s100/BottomRight/Portable", 20,
         blend(100, VerticalEdge::Bottom, HorizontalEdge::Right, InstructionSet::Portable)},
        {"Resample/4096to1024", 10, [](benchmark::State& state) { resample(state, 1024); }},
        {"Resample/4096to8192", 3, [](benchmark::State& state) { resample(state, 8192); }},
    };
    // The other layouts on each instruction set, side by side; Top and Left too where
    // the Top pass's form of the mix is dearest.
    struct LayoutRow {
        const char* name;
        PixelLayout layout;
        bool topLeft;
    };
    for (const LayoutRow row : {LayoutRow{"Bgra8", PixelLayout::Bgra8, false}, LayoutRow{"Rgbx16", PixelLayout::Rgbx16, false},
                                LayoutRow{"Rgba16", PixelLayout::Rgba16, false}, LayoutRow{"Rgba16", PixelLayout::Rgba16, true},
                                LayoutRow{"Grey16", PixelLayout::Grey16, false}})
        for (const auto& [setName, set] : {std::pair{"", best}, std::pair{"/Portable", InstructionSet::Portable}}) {
            const VerticalEdge v = row.topLeft ? VerticalEdge::Top : VerticalEdge::Bottom;
            const HorizontalEdge h = row.topLeft ? HorizontalEdge::Left : HorizontalEdge::Right;
            all.push_back({std::string("BlendEdges/4096/s100/") + (row.topLeft ? "TopLeft/" : "BottomRight/") + row.name + setName,
                           10, blend(100, v, h, set, row.layout)});
        }
    return all;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Without this, glibc raises its mmap threshold after the first large free, and
    // blocks up to 32 MiB would come back already written: every "newly allocated"
    // block of either side is fresh from the system instead.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    for (const Case& c : cases())
        benchmark::RegisterBenchmark(c.name.c_str(), c.run)
            ->Iterations(c.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return RunRegisteredBenchmarks(argc, argv);
}

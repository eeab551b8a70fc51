// A smooth texture run bounded to N threads never has more than N threads at work, and
// leaves none behind. This program stands in for FFTW's functions that run a block of
// transforms: each counts the threads the process has (/proc/self/task) and then hands
// over to FFTW's own, so the count is taken while the transforms run, on whichever
// thread runs them. Its own program, so the other tests run FFTW unwatched. Linux only.
#include "engine/texture_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#ifdef __linux__
#include <dlfcn.h>
#include <fftw3.h>

namespace {

std::atomic<int> mostThreads{0}, blocks{0};
std::mutex workersLock;
std::set<std::thread::id> workers;

int processThreads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(begin(tasks), end(tasks)));
}

void watch()
{
    const int now = processThreads();
    for (int most = mostThreads.load(); now > most && !mostThreads.compare_exchange_weak(most, now);) {
    }
    blocks.fetch_add(1);
    const std::lock_guard lock(workersLock);
    workers.insert(std::this_thread::get_id());
}

// FFTW's function of this name, found past this program.
template <class Function>
Function* fftwOwn(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void fftwf_execute_dft(const fftwf_plan plan, fftwf_complex* in, fftwf_complex* out)
{
    watch();
    static const auto own = fftwOwn<void(fftwf_plan, fftwf_complex*, fftwf_complex*)>("fftwf_execute_dft");
    own(plan, in, out);
}

void fftwf_execute_dft_c2r(const fftwf_plan plan, fftwf_complex* in, float* out)
{
    watch();
    static const auto own = fftwOwn<void(fftwf_plan, fftwf_complex*, float*)>("fftwf_execute_dft_c2r");
    own(plan, in, out);
}

void fftw_execute_dft(const fftw_plan plan, fftw_complex* in, fftw_complex* out)
{
    watch();
    static const auto own = fftwOwn<void(fftw_plan, fftw_complex*, fftw_complex*)>("fftw_execute_dft");
    own(plan, in, out);
}

void fftw_execute_dft_c2r(const fftw_plan plan, fftw_complex* in, double* out)
{
    watch();
    static const auto own = fftwOwn<void(fftw_plan, fftw_complex*, double*)>("fftw_execute_dft_c2r");
    own(plan, in, out);
}

} // extern "C"
#endif

namespace tess {
namespace {

struct CountCase {
    PixelLayout layout;
    int threads;
};

class SmoothThreadCount : public testing::TestWithParam<CountCase> {};

// The run on a thread of its own, as the window and the command line run it: with the
// test's main thread, at most N + 1 threads while it runs, and the main thread alone
// again after.
TEST_P(SmoothThreadCount, NeverMoreThanItsBound)
{
#ifndef __linux__
    GTEST_SKIP() << "counts the threads in /proc/self/task";
#else
    const CountCase& c = GetParam();
    constexpr int kWidth = 733, kHeight = 411;
    const int pixelBytes = FactsOf(c.layout).pixelBytes();
    const std::ptrdiff_t bytesPerLine = std::ptrdiff_t(kWidth) * pixelBytes;
    std::vector<std::uint8_t> input(std::size_t(bytesPerLine) * kHeight), work(input.size()), texture(input.size());
    std::mt19937 random(5);
    std::generate(input.begin(), input.end(), [&] { return std::uint8_t(random()); });
    TextureSettings settings;
    settings.method = TextureMethod::Smooth;
    const CapturePlan plan = PlanTexture(kWidth, kHeight, {0, 0, double(kWidth), double(kHeight)}, settings);

    const int before = processThreads();
    mostThreads = 0;
    blocks = 0;
    workers.clear();
    std::thread run([&] {
        MakeTexture({input.data(), kWidth, kHeight, bytesPerLine, c.layout}, plan, settings,
                    {work.data(), kWidth, kHeight, bytesPerLine, c.layout},
                    {texture.data(), kWidth, kHeight, bytesPerLine, c.layout}, BestInstructionSet(), {}, c.threads);
    });
    run.join();
    ASSERT_GT(blocks.load(), 0) << "no transform was watched";
    EXPECT_LE(mostThreads.load(), before + c.threads);
    EXPECT_LE(int(workers.size()), c.threads);
    EXPECT_EQ(processThreads(), before) << "threads left behind";
#endif
}

const CountCase kCountCases[] = {
    {PixelLayout::Bgrx8, 1},  {PixelLayout::Bgrx8, 2},  {PixelLayout::Bgrx8, 3},
    {PixelLayout::Rgba16, 1}, {PixelLayout::Rgba16, 2}, {PixelLayout::Rgba16, 4},
};

INSTANTIATE_TEST_SUITE_P(Bounds, SmoothThreadCount, testing::ValuesIn(kCountCases), [](const auto& info) {
    return std::string(FactsOf(info.param.layout).type == SampleType::Unsigned8 ? "Float" : "Double") + "_"
        + std::to_string(info.param.threads);
});

} // namespace
} // namespace tess

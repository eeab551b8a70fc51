#include "engine/loop_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tess {
namespace {

struct PoolCase {
    int threads;
    std::vector<int> loops; // the job counts of the loops run one after another
};

class LoopPoolRuns : public testing::TestWithParam<PoolCase> {};

// Every job of every loop once, on no more threads than the pool may use.
TEST_P(LoopPoolRuns, EveryJobOnceOnAtMostItsThreads)
{
    const PoolCase& c = GetParam();
    LoopPool pool(c.threads);
    std::mutex mutex;
    std::set<std::thread::id> workers;
    for (const int count : c.loops) {
        std::vector<std::atomic<int>> runs(std::size_t(std::max(count, 0)));
        pool.run(count, [&](int i) {
            runs[std::size_t(i)].fetch_add(1);
            const std::lock_guard lock(mutex);
            workers.insert(std::this_thread::get_id());
        });
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[std::size_t(i)].load(), 1) << "job " << i << " of " << count;
    }
    EXPECT_LE(int(workers.size()), std::max(c.threads, 1));
    if (c.threads <= 1 && !workers.empty()) {
        EXPECT_EQ(workers, std::set{std::this_thread::get_id()});
    }
}

const PoolCase kPoolCases[] = {
    {1, {0, 1, 5}},          // no helper at all
    {0, {3}},                // fewer than one thread is one
    {4, {1, 2, 3, 1000, 2}}, // fewer jobs than threads, then many, then fewer again
    {16, {7, 5000}},         // helpers added when a later loop needs them
    {3, std::vector<int>(200, 6)},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoopPoolRuns, testing::ValuesIn(kPoolCases));

// A loop inside a job runs there, one job after the other, and the outer loop goes on.
TEST(LoopPool, NestedLoopRunsOnTheJobsThread)
{
    LoopPool pool(4);
    std::atomic<int> inner{0}, elsewhere{0};
    pool.run(32, [&](int) {
        const std::thread::id outer = std::this_thread::get_id();
        pool.run(10, [&](int) {
            inner.fetch_add(1);
            if (std::this_thread::get_id() != outer)
                elsewhere.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 320);
    EXPECT_EQ(elsewhere.load(), 0);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Counts the questions and says stop from the `stopAt`-th on.
struct CountingCheck final : StopCheck {
    explicit CountingCheck(int stopAt) : stopAt(stopAt) {}
    bool goOn() override { return asked.fetch_add(1) + 1 < stopAt; }
    const int stopAt;
    std::atomic<int> asked{0};
};

// A loop's helpers ask the check of the thread that started the loop; a thread without
// one always goes on, and a scope gives the one before back.
TEST(LoopPool, HelpersAskTheCallersStopCheck)
{
    LoopPool pool(4);
    std::atomic<int> onOtherThreads{0}, goingOn{0};
    const std::thread::id caller = std::this_thread::get_id();
    const auto loop = [&] {
        goingOn = 0;
        pool.run(64, [&](int) {
            goingOn += RunGoesOn();
            if (std::this_thread::get_id() != caller)
                ++onOtherThreads;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // so that the helpers take some
        });
    };
    loop();
    EXPECT_EQ(goingOn, 64);
    CountingCheck stop(1);
    {
        const ScopedStopCheck scope(&stop);
        EXPECT_FALSE(RunGoesOn());
        onOtherThreads = 0;
        loop();
        EXPECT_EQ(goingOn, 0);
        EXPECT_EQ(stop.asked, 65);
        EXPECT_GT(onOtherThreads, 0);
        CountingCheck inner(1000);
        {
            const ScopedStopCheck nested(&inner);
            EXPECT_TRUE(RunGoesOn());
        }
        EXPECT_FALSE(RunGoesOn());
    }
    EXPECT_TRUE(RunGoesOn());
    loop();
    EXPECT_EQ(goingOn, 64); // the helpers forgot it too
}

} // namespace
} // namespace tess

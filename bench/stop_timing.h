#pragma once
// How soon work stops once another thread asks it to (as the window's Esc does): each
// iteration asks the stop at 5 %, 15 %, ..., 95 % of the time the work takes left alone
// (`whole`), in turn, so that every stage of it is met; the iteration's time is the wait
// from the ask to the work's return (manual time). `work(stopped)` runs the work once,
// asking `stopped`, and tells whether it finished all the same (a wait of 0 then). The
// counter longest_ms gives the longest wait seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

template <class Work>
void TimeStops(benchmark::State& state, std::chrono::duration<double> whole, const Work& work)
{
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    int at = 0;
    for (auto _ : state) {
        const double share = 0.05 + 0.1 * (at++ % 10);
        std::atomic<bool> stopped{false};
        Clock::time_point asked;
        std::thread asker([&] {
            std::this_thread::sleep_for(whole * share);
            asked = Clock::now();
            stopped = true;
        });
        const bool finished = work(stopped);
        const Clock::time_point ended = Clock::now();
        asker.join();
        const double waited = finished ? 0 : std::chrono::duration<double>(ended - asked).count();
        longest = std::max(longest, waited);
        state.SetIterationTime(waited);
    }
    state.counters["longest_ms"] = longest * 1000;
}

#pragma once
// LoopPool: runs the jobs of parallel loops on at most `threads` threads, the calling
// thread included, so that work bounded to N threads never has more than N at work.
//
// run(count, job) calls job(i) once for every i in 0..count-1 and returns when all are
// done; the calling thread takes jobs too, and helpers take the rest in any order. The
// helpers are started when a loop first needs them (never more than threads - 1, nor
// more than the loop has jobs beyond the one the caller takes) and stay parked between
// loops until the pool goes, which joins them. A helper the system refuses to start, or
// finds no memory for, leaves its share to the others: fewer threads, the same jobs.
// With one thread no thread is ever started.
//
// Which thread runs a job changes nothing it computes, so a loop whose jobs depend
// only on their index and their own data gives the same bytes for any number of
// threads. Jobs must not throw. The helpers ask the caller's stop check (RunGoesOn).
//
// run() is for the thread that made the pool. A job that calls run() on the same pool
// (a loop inside a loop) runs the inner jobs itself, one after the other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tess {

// What the long loops of a piece of work ask between rows: whether it goes on. The
// thread that does the work names its check (a texture run does, texture_run.h), and a
// pool's helpers ask the check of the thread whose loop they help with, so any of the
// work's threads may ask at once. RunGoesOn() asks this thread's check: true when it
// has none. A loop told false returns at once, leaving its result unspecified.
class StopCheck {
public:
    virtual bool goOn() = 0;

protected:
    ~StopCheck() = default;
};

bool RunGoesOn();

// Names `check` (or none) as this thread's for the scope's lifetime.
class ScopedStopCheck {
public:
    explicit ScopedStopCheck(StopCheck* check);
    ~ScopedStopCheck();
    ScopedStopCheck(const ScopedStopCheck&) = delete;
    ScopedStopCheck& operator=(const ScopedStopCheck&) = delete;

private:
    StopCheck* before_;
};

class LoopPool {
public:
    explicit LoopPool(int threads);
    ~LoopPool();
    LoopPool(const LoopPool&) = delete;
    LoopPool& operator=(const LoopPool&) = delete;

    int threads() const { return threads_; }

    template <class Job>
    void run(int count, const Job& job)
    {
        runJobs(count, [](const void* j, int i) { (*static_cast<const Job*>(j))(i); }, &job);
    }

private:
    using Call = void (*)(const void* job, int index);
    void runJobs(int count, Call call, const void* job);
    void takeJobs();
    void help(std::uint64_t seen);

    const int threads_;
    std::vector<std::thread> helpers_;
    bool running_ = false; // the caller is inside run(): a nested loop runs alone
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    // Under mutex_: the loop the helpers take jobs from, its number, and how many
    // helpers are taking jobs now (the loop may change only when none is).
    Call call_ = nullptr;
    const void* job_ = nullptr;
    StopCheck* check_ = nullptr; // the caller's, for the helpers to ask
    int count_ = 0;
    std::uint64_t generation_ = 0;
    int busy_ = 0;
    bool stopping_ = false;
    std::atomic<int> next_{0};
};

} // namespace tess

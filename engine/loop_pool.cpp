#include "engine/loop_pool.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace tess {
namespace {

thread_local StopCheck* t_stopCheck = nullptr;

} // namespace

bool RunGoesOn() { return !t_stopCheck || t_stopCheck->goOn(); }

ScopedStopCheck::ScopedStopCheck(StopCheck* check) : before_(std::exchange(t_stopCheck, check)) {}

ScopedStopCheck::~ScopedStopCheck() { t_stopCheck = before_; }

LoopPool::LoopPool(int threads) : threads_(std::max(threads, 1)) {}

LoopPool::~LoopPool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void LoopPool::runJobs(int count, Call call, const void* job)
{
    const int helpers = std::min(threads_ - 1, count - 1);
    if (helpers <= 0 || running_) {
        for (int i = 0; i < count; ++i)
            call(job, i);
        return;
    }
    running_ = true;
    // Only this thread changes generation_, so a new helper may read it unlocked: it
    // waits for the next loop, not the one before.
    while (int(helpers_.size()) < helpers) {
        try {
            helpers_.emplace_back([this, seen = generation_] { help(seen); });
        } catch (const std::system_error&) {
            break; // the system has no thread to spare: the ones there are do the work
        } catch (const std::bad_alloc&) {
            break; // nor the memory for one
        }
    }
    {
        std::unique_lock lock(mutex_);
        // A helper woken late for the last loop may still be looking at it.
        idle_.wait(lock, [&] { return busy_ == 0; });
        call_ = call;
        job_ = job;
        check_ = t_stopCheck;
        count_ = count;
        next_.store(0);
        ++generation_;
    }
    wake_.notify_all();
    takeJobs();
    {
        // Every job is taken once the caller finds none left; those the helpers hold
        // are done when no helper is busy.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return busy_ == 0; });
    }
    running_ = false;
}

void LoopPool::takeJobs()
{
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1))
        call_(job_, i);
}

void LoopPool::help(std::uint64_t seen)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        ++busy_;
        StopCheck* const check = check_;
        lock.unlock();
        {
            const ScopedStopCheck scope(check);
            takeJobs();
        }
        lock.lock();
        if (--busy_ == 0)
            idle_.notify_all();
    }
}

} // namespace tess

#pragma once
// The strips of a file encoded on several threads and written in order, for the writers
// that compress a picture strip by strip (PNG, TIFF).
//
// EncodeInOrder: `strips` strips, numbered from 0, on at most `threads` threads in all,
// the calling thread among them: threads - 1 helpers are started, and the calling thread
// both encodes and hands each strip to `put` in order. Each thread makes its own encoder
// with `makeEncoder` (it may throw std::bad_alloc), which fills a strip by number:
// `bool encode(int index, Strip& strip)`, false only when a library fails. A strip's
// bytes depend on its number alone, so the file is the same for any number of threads.
// The encoders run at most a few strips ahead of the writing, so the strips waiting to
// be written stay few. Done, or the first failure: `noMemory` when memory runs out,
// `fault` when an encoder fails, or `put`'s own; the helpers have ended by then.
#include "imageio/result.h"

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tess {

template <class Strip, class MakeEncoder, class Put>
Done EncodeInOrder(int strips, int threads, MakeEncoder makeEncoder, Put put, const QString& noMemory,
                   const QString& fault)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Strip>> done(std::size_t(strips > 0 ? strips : 0));
    int claimed = 0, written = 0;
    bool stop = false;
    QString failure;
    const int ahead = 2 * std::max(threads, 1);
    const auto fail = [&](const QString& why) {
        const std::lock_guard lock(mutex);
        if (!stop)
            failure = why;
        stop = true;
        changed.notify_all();
    };
    // Encodes the next strip when one is free to claim; false when there is none (or the
    // work has stopped). Called and returning with `lock` held.
    const auto encodeNext = [&](auto& encoder, std::unique_lock<std::mutex>& lock) {
        if (stop || claimed == strips || claimed >= written + ahead)
            return false;
        const int index = claimed++;
        lock.unlock();
        Strip strip;
        const bool encoded = encoder.encode(index, strip);
        lock.lock();
        if (!encoded) {
            if (!stop)
                failure = fault;
            stop = true;
        } else {
            done[std::size_t(index)] = std::move(strip);
        }
        changed.notify_all();
        return true;
    };
    const auto help = [&] {
        try {
            auto encoder = makeEncoder();
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [&] { return stop || claimed == strips || claimed < written + ahead; });
                if (stop || claimed == strips)
                    return;
                encodeNext(encoder, lock);
            }
        } catch (const std::bad_alloc&) {
            fail(noMemory);
        }
    };
    {
        std::vector<std::jthread> helpers; // joined at the end of this block
        try {
            // A helper the system cannot start leaves its share to the others: the
            // bytes are the same for any number of threads.
            for (int t = 1; t < threads && t < strips; ++t) {
                try {
                    helpers.emplace_back(help);
                } catch (const std::system_error&) {
                    break;
                }
            }
            auto encoder = makeEncoder();
            for (int i = 0; i < strips; ++i) {
                Strip strip;
                {
                    std::unique_lock lock(mutex);
                    // Until strip i is done, this thread encodes the next one free.
                    while (!stop && !done[std::size_t(i)])
                        if (!encodeNext(encoder, lock))
                            changed.wait(lock);
                    if (stop)
                        break;
                    strip = std::move(*done[std::size_t(i)]);
                    done[std::size_t(i)].reset();
                }
                const Done stored = put(strip);
                const std::lock_guard lock(mutex);
                written = i + 1;
                if (!stored && !stop) {
                    failure = stored.error;
                    stop = true;
                }
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) { // the helpers must still be told to stop
            fail(noMemory);
        }
    }
    if (!failure.isEmpty())
        return Failure{failure};
    return {};
}

} // namespace tess

#include "imageio/run/block_pictures.h"

#include "engine/picture_blocks.h"

#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace tess {
namespace {

struct Block {
    void* memory = nullptr;
    std::size_t bytes = 0; // what it holds, at least what it was asked for
};

// Rows padded to 32 bits, as QImage pads its own; 0 when the picture cannot be had.
qsizetype BytesPerLine(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height)
        return 0;
    return qsizetype(bytesPerLine);
}

constexpr std::size_t kPage = 4096;              // the smallest page a first touch faults
constexpr std::size_t kStopCheck = std::size_t(2) << 20; // how often the worker asks to stop
constexpr std::size_t kMostKept = 16;            // room reserved once, so keeping never allocates

} // namespace

struct PicturePool::Shared {
    explicit Shared(std::function<std::uint64_t()> available) : availableMemory(std::move(available))
    {
        kept.reserve(kMostKept);
    }

    // What is free now; nothing when even asking finds no memory.
    std::uint64_t freeNow() const noexcept
    {
        try {
            return availableMemory ? availableMemory() : 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    // Takes the smallest kept block of at least `bytes`, or allocates one; `reused` says which.
    Block take(std::size_t bytes, bool& reused)
    {
        {
            const std::lock_guard lock(mutex);
            auto best = kept.end();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->bytes >= bytes && (best == kept.end() || it->bytes < best->bytes))
                    best = it;
            if (best != kept.end()) {
                const Block block = *best;
                kept.erase(best);
                keptBytes -= block.bytes;
                reused = true;
                return block;
            }
        }
        reused = false;
        return {AllocatePictureBlock(bytes), bytes};
    }

    // Keeps the block where the limit and what is free allow; frees it otherwise. The
    // worker's blocks come with the round it was started in: one dropped since is freed.
    bool keep(Block block, std::optional<std::uint64_t> since = std::nullopt)
    {
        const std::uint64_t available = freeNow();
        {
            const std::lock_guard lock(mutex);
            const std::uint64_t after = keptBytes + block.bytes;
            if (!closed && (!since || *since == round) && after <= limit && available >= after &&
                kept.size() < kMostKept) {
                kept.push_back(block);
                keptBytes = after;
                return true;
            }
        }
        FreePictureBlock(block.memory);
        return false;
    }

    // Frees the kept blocks smaller than `bytes`; all of them, and what the worker is
    // touching when it stops, for `dropped`.
    void freeBelow(std::size_t bytes, bool dropped = false)
    {
        std::array<Block, kMostKept> freed; // no allocation: a drop cannot fail
        std::size_t count = 0;
        {
            const std::lock_guard lock(mutex);
            round += dropped;
            const auto small = std::remove_if(kept.begin(), kept.end(), [&](const Block& b) {
                if (b.bytes >= bytes)
                    return false;
                freed[count++] = b;
                keptBytes -= b.bytes;
                return true;
            });
            kept.erase(small, kept.end());
        }
        for (std::size_t i = 0; i < count; ++i)
            FreePictureBlock(freed[i].memory);
    }

    int fitting(std::size_t bytes) const
    {
        const std::lock_guard lock(mutex);
        return int(std::count_if(kept.begin(), kept.end(), [&](const Block& b) { return b.bytes >= bytes; }));
    }

    // The worker's: new blocks written page by page, so that the kernel backs them now
    // rather than during a run. A block stopped half way is kept as it is.
    void touch(std::size_t bytes, int count, std::uint64_t since)
    {
        for (int have = fitting(bytes); have < count && !stop; ++have) {
            // Once this block is touched, what is free must stay at least what is kept.
            const std::uint64_t available = freeNow();
            {
                const std::lock_guard lock(mutex);
                if (available < keptBytes + 2 * std::uint64_t(bytes))
                    return;
            }
            Block block{AllocatePictureBlock(bytes), bytes};
            if (!block.memory)
                return;
            auto* bytesOf = static_cast<volatile unsigned char*>(block.memory);
            for (std::size_t at = 0; at < bytes && !(at % kStopCheck == 0 && stop); at += kPage)
                bytesOf[at] = 0;
            if (!keep(block, since))
                return;
        }
    }

    std::function<std::uint64_t()> availableMemory;
    mutable std::mutex mutex;
    std::vector<Block> kept;
    std::uint64_t keptBytes = 0;
    std::uint64_t limit = 0;
    bool closed = false;
    std::uint64_t round = 0; // how often the kept blocks were dropped
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> toucher;
};

namespace {

// What a pooled picture carries to its cleanup: its block and the pool it goes back to.
struct Lent {
    std::weak_ptr<PicturePool::Shared> pool;
    Block block;
};

void GiveBack(void* info)
{
    const std::unique_ptr<Lent> lent(static_cast<Lent*>(info));
    if (const std::shared_ptr<PicturePool::Shared> pool = lent->pool.lock())
        pool->keep(lent->block);
    else
        FreePictureBlock(lent->block.memory);
}

} // namespace

PicturePool::PicturePool(std::function<std::uint64_t()> availableMemory)
    : shared_(std::make_shared<Shared>(std::move(availableMemory)))
{
}

PicturePool::~PicturePool()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true; // a picture given back from now on frees its block
    }
    stopTouching();
    waitForTouching();
    drop();
}

void PicturePool::prepare(int width, int height, QImage::Format format, int count)
{
    stopTouching();
    // A worker told to stop may still wait for a core: it is not waited for, and no
    // other starts beside it (the next idle point touches ahead instead).
    const bool touching = shared_->toucher && !shared_->toucher->isFinished();
    if (!touching)
        waitForTouching();
    const qsizetype bytesPerLine = BytesPerLine(width, height, format);
    if (bytesPerLine == 0 || count <= 0)
        return;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->limit = bytes > std::numeric_limits<std::uint64_t>::max() / std::uint64_t(count)
                             ? std::numeric_limits<std::uint64_t>::max()
                             : std::uint64_t(bytes) * std::uint64_t(count);
    }
    shared_->freeBelow(bytes);
    if (touching)
        return;
    std::uint64_t since = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        since = shared_->round;
    }
    shared_->stop = false;
    Shared* shared = shared_.get(); // the thread is waited for before the pool goes
    try {
        shared_->toucher.reset(
            QThread::create([shared, bytes, count, since] { shared->touch(bytes, count, since); }));
        // The lowest priority there is (the idle class on Linux): it takes only what the
        // program and everything else leave.
        shared_->toucher->start(QThread::IdlePriority);
    } catch (const std::bad_alloc&) {
        shared_->toucher.reset(); // no memory for a thread: nothing is touched ahead
    }
}

// The worker is not waited for: at the lowest priority it may wait long for a core, and
// the window must not. It stops within 2 MiB of touching when it next runs.
void PicturePool::stopTouching() { shared_->stop = true; }

void PicturePool::waitForTouching()
{
    if (shared_->toucher) {
        shared_->toucher->wait();
        shared_->toucher.reset();
    }
}

void PicturePool::drop()
{
    stopTouching();
    shared_->freeBelow(std::numeric_limits<std::size_t>::max(), true);
}

std::uint64_t PicturePool::keptBytes() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->keptBytes;
}

int PicturePool::keptBlocks() const
{
    const std::lock_guard lock(shared_->mutex);
    return int(shared_->kept.size());
}

QImage NewBlockPicture(int width, int height, QImage::Format format, PicturePool* pool)
{
    const qsizetype bytesPerLine = BytesPerLine(width, height, format);
    if (bytesPerLine == 0)
        return {};
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
    bool reused = false;
    const Block block = pool ? pool->shared_->take(bytes, reused) : Block{AllocatePictureBlock(bytes), bytes};
    if (!block.memory)
        return {};
    auto* pixels = static_cast<uchar*>(block.memory);
    // A kept block holds an older picture: the padding no pixel writes is cleared.
    const std::size_t used = (std::size_t(width) * std::size_t(QImage::toPixelFormat(format).bitsPerPixel()) + 7) / 8;
    if (reused && used < std::size_t(bytesPerLine))
        for (int y = 0; y < height; ++y)
            std::memset(pixels + std::size_t(y) * std::size_t(bytesPerLine) + used, 0, std::size_t(bytesPerLine) - used);
    Lent* lent = nullptr;
    try {
        if (pool)
            lent = new Lent{pool->shared_, block};
        QImage picture = lent ? QImage(pixels, width, height, bytesPerLine, format, GiveBack, lent)
                              : QImage(pixels, width, height, bytesPerLine, format, FreePictureBlock, block.memory);
        if (picture.isNull())
            lent ? GiveBack(lent) : FreePictureBlock(block.memory);
        return picture;
    } catch (const std::bad_alloc&) { // no memory for the picture's own record
        lent ? GiveBack(lent) : FreePictureBlock(block.memory);
        return {};
    }
}

} // namespace tess

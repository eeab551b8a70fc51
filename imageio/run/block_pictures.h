#pragma once
// Pictures whose pixels live in picture blocks (engine/picture_blocks.h): the QImage
// wraps the block without a copy and gives it back when the last QImage sharing it
// goes. A null picture when memory is short or the size is not positive.
//
// With a PicturePool the block comes from the pool where it holds one large enough and
// goes back to it when the picture goes, so that a window making picture after picture
// of one size touches its memory once: a fresh block costs the kernel's zeroing of every
// page on its first touch, which is most of what a texture run into new pictures costs.
// A kept block's row padding is cleared before it is handed out; its pixels are the
// caller's to write, as a new block's are.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tess {

class PicturePool;

QImage NewBlockPicture(int width, int height, QImage::Format format = QImage::Format_RGB32,
                       PicturePool* pool = nullptr);

// The blocks of pictures that are no longer shown, kept for the next pictures of the
// same or a smaller size, and blocks touched ahead for pictures still to come.
//
// What it keeps: a block given back while the pool lives, as long as the kept blocks stay
// within the limit prepare() last set (none before) and what is still free (the
// `availableMemory` service) stays at least as much as the kept blocks take; any other is
// freed at once. A picture asked of the pool gets the smallest kept block large enough,
// or a new one.
//
// prepare(): the limit becomes `count` pictures of this size and format, kept blocks too
// small for one are freed, and a worker of the lowest priority allocates and touches page
// by page new blocks until `count` kept blocks fit such a picture, stopping early where
// what is free would fall below what is kept. A worker told to stop before is never
// waited for here: while it has not ended, no other starts. Kept blocks are the
// program's to drop: drop() tells the worker to stop and frees them all (and the block
// the worker holds, when it stops), as a memory check that finds too little does before
// it refuses. The destructor does the same and waits for the worker; a picture that
// outlives the pool frees its block when it goes. The pictures, stopTouching() and the
// counts are safe on any thread; prepare(), drop() and waitForTouching() are for one
// thread at a time.
class PicturePool {
public:
    explicit PicturePool(std::function<std::uint64_t()> availableMemory);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    void prepare(int width, int height, QImage::Format format, int count);
    void drop();
    // Tells the worker to stop, which it does within 2 MiB of touching once it runs again;
    // what it has touched stays kept. Returns at once.
    void stopTouching();
    // Until the worker has ended, for tests, benchmarks and the destructor.
    void waitForTouching();

    std::uint64_t keptBytes() const;
    int keptBlocks() const;

    struct Shared; // the pool's state, which the pictures it lent hold on to

private:
    friend QImage NewBlockPicture(int, int, QImage::Format, PicturePool*);
    std::shared_ptr<Shared> shared_;
};

} // namespace tess

#include "engine/picture_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

namespace tess {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kSmallAlignment = 64; // a cache line, for the vector kernels

// Asks for huge pages before the first touch, so the first fault already maps 2 MiB.
// A system without them, or one that refuses, leaves ordinary pages: nothing to do.
void* Aligned(std::size_t alignment, std::size_t bytes)
{
#if defined(_WIN32)
    return _aligned_malloc(bytes, alignment);
#else
    return std::aligned_alloc(alignment, bytes);
#endif
}

void AskForHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
}

} // namespace

void* AllocatePictureBlock(std::size_t bytes)
{
    if (bytes < kHugePage) {
        const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + kSmallAlignment - 1) / kSmallAlignment * kSmallAlignment;
        return Aligned(kSmallAlignment, rounded);
    }
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = Aligned(kHugePage, rounded);
    if (block)
        AskForHugePages(block, rounded);
    return block;
}

void FreePictureBlock(void* block)
{
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

} // namespace tess

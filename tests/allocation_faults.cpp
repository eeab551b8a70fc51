#include "allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace tess::test {
namespace {

// Allocations left before the one that fails (0: none is counted), the smallest size
// that fails, and whether one has failed.
std::atomic<std::uint64_t> countdown{0};
std::atomic<std::size_t> failingSize{std::numeric_limits<std::size_t>::max()};
std::atomic<bool> failed{false};

// Built as a library to preload into a program, FAIL_NEW_FROM=N in its environment
// fails every operator new of N bytes or more from the start.
const bool fromEnvironment = [] {
    if (const char* from = std::getenv("FAIL_NEW_FROM"))
        failingSize = std::size_t(std::strtoull(from, nullptr, 10));
    return true;
}();

bool shouldFail(std::size_t bytes)
{
    if (bytes >= failingSize.load(std::memory_order_relaxed)) {
        failed = true;
        return true;
    }
    std::uint64_t left = countdown.load(std::memory_order_relaxed);
    while (left != 0 && !countdown.compare_exchange_weak(left, left - 1))
        ;
    if (left != 1)
        return false;
    failed = true;
    return true;
}

void* allocate(std::size_t bytes, std::size_t alignment = 0) noexcept
{
    if (shouldFail(bytes))
        return nullptr;
    bytes = bytes == 0 ? 1 : bytes;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(bytes);
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment = 0)
{
    void* block = allocate(bytes, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

AllocationFault AllocationFault::Nth(std::uint64_t k)
{
    failed = false;
    countdown = k;
    return {};
}

AllocationFault AllocationFault::FromSize(std::size_t bytes)
{
    failed = false;
    failingSize = bytes;
    return {};
}

AllocationFault::~AllocationFault()
{
    countdown = 0;
    failingSize = std::numeric_limits<std::size_t>::max();
}

bool AllocationFault::hit() const { return failed; }

} // namespace tess::test

using tess::test::allocate;
using tess::test::allocateOrThrow;

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) { return allocateOrThrow(bytes, std::size_t(alignment)); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return allocateOrThrow(bytes, std::size_t(alignment)); }
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(bytes, std::size_t(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(bytes, std::size_t(alignment));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

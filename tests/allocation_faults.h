#pragma once
// Allocations made to fail on purpose, for tests of what a refused allocation does: a
// test program that links allocation_faults.cpp has its own global operator new and
// new[] (every form), which fail as an armed AllocationFault says and otherwise take
// their memory from malloc. Only operator new is counted: malloc, and what libraries
// allocate with it, is left alone. The program itself never links it; a test may
// preload it as a library into the program, with FAIL_NEW_FROM=N in the environment
// failing every operator new of N bytes or more.
#include <cstddef>
#include <cstdint>

namespace tess::test {

// Armed while it lives, on every thread; one at a time.
class AllocationFault {
public:
    // The k-th operator new from now fails (k >= 1), and only that one.
    static AllocationFault Nth(std::uint64_t k);
    // Every operator new of at least `bytes` fails.
    static AllocationFault FromSize(std::size_t bytes);
    ~AllocationFault();
    AllocationFault(const AllocationFault&) = delete;
    AllocationFault& operator=(const AllocationFault&) = delete;

    // Whether an allocation has been failed since arming.
    bool hit() const;

private:
    AllocationFault() = default;
};

} // namespace tess::test

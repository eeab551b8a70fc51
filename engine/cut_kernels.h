#pragma once
// Kernels of the cut's path search: the errors of a run of Bgrx8 pixel pairs and one
// step of the least path, one set per instruction set. Both are whole-number work, so
// every set gives the same numbers; cut_texture.cpp picks the set.
#include <cstddef>
#include <cstdint>

namespace tess::cut {

struct PathKernels {
    // out[i] = the sum over blue, green and red of (a_i - b_i)^2 for i in 0..count-1,
    // a_i = a + 4i and b_i = b + 4i (b - 4i where `mirrored`); the X bytes are not read
    // into the sum.
    void (*errors)(const std::uint8_t* a, const std::uint8_t* b, bool mirrored, int count, std::int64_t* out);
    // One step of the least path over `positions` positions: next[p] = the least of
    // total[p - 1 .. p + 1] + cost[p], and moves[p] where it came from (-1, 0 or +1):
    // 0 where total[p] is least, else -1 where total[p - 1] is, else +1.
    void (*step)(const std::int64_t* total, const std::int64_t* cost, std::int64_t* next, std::int8_t* moves,
                 int positions);
};

extern const PathKernels kPortablePathKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const PathKernels kAvx2PathKernels;
#endif

} // namespace tess::cut

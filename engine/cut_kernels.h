#pragma once
// Kernels of the cut: the errors of a run of Bgrx8 pixel pairs, the costs of a line's
// boundary positions, one step of the least path, and the partners' colours taken over runs of Bgrx8 pixels; one set per
// instruction set. All are whole-number work or copies, so every set gives the same
// numbers and bytes; cut_texture.cpp picks the set.
#include <cstddef>
#include <cstdint>

namespace tess::cut {

struct CutKernels {
    // out[i] = the sum over blue, green and red of (a_i - b_i)^2 for i in 0..count-1,
    // a_i = a + 4i and b_i = b + 4i (b - 4i where `mirrored`); the X bytes are not read
    // into the sum.
    void (*errors)(const std::uint8_t* a, const std::uint8_t* b, bool mirrored, int count, std::int64_t* out);
    // cost[p] = error[p] + ... + error[p + window - 1] for p in 0..positions-1.
    void (*windows)(const std::int64_t* error, int window, int positions, std::int64_t* cost);
    // One step of the least path over `positions` positions: next[p] = the least of
    // total[p - 1 .. p + 1] + cost[p], and moves[p] where it came from (-1, 0 or +1):
    // 0 where total[p] is least, else -1 where total[p - 1] is, else +1.
    void (*step)(const std::int64_t* total, const std::int64_t* cost, std::int64_t* next, std::int8_t* moves,
                 int positions);
    // own_i takes the blue, green and red of b_i (as in errors) for i in 0..count-1; X stays.
    void (*take)(std::uint8_t* own, const std::uint8_t* b, bool mirrored, int count);
    // The same over consecutive pixels, only where path[i] >= d.
    void (*takeWhere)(std::uint8_t* own, const std::uint8_t* b, const int* path, int d, int count);
};

extern const CutKernels kPortableCutKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const CutKernels kAvx2CutKernels;
#endif

} // namespace tess::cut

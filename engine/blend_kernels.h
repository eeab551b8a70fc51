#pragma once
// Row kernels of BlendEdges, one set per instruction set. Each blends red, green and
// blue of a pixel with its partner's by the blending formula and leaves the reserved
// byte alone; all of them give the same bytes. The pass drivers in blend_edges.cpp
// choose the rows, partners and weights.
#include <cstdint>

namespace tess::blend {

struct RowKernels {
    // Vertical pass, Left/Right/Bottom form: every pixel of ownRow blended with the
    // pixel of partnerRow in the same column, as ownWeight*own + partnerWeight*partner.
    void (*rows)(std::uint8_t* ownRow, const std::uint8_t* partnerRow, int width, double ownWeight,
                 double partnerWeight);
    // Vertical pass, Top form: (own*d)/band + partnerWeight*partner.
    void (*rowsTop)(std::uint8_t* ownRow, const std::uint8_t* partnerRow, int width, std::int64_t d,
                    std::int64_t band, double partnerWeight);
    // Horizontal pass over one row: for d = 0 .. count-1 the pixel d columns in from
    // the chosen edge with its mirror partner maxX - x, weights indexed by d.
    void (*columns)(std::uint8_t* row, int maxX, int count, bool rightEdge, const double* ownWeights,
                    const double* partnerWeights);
};

extern const RowKernels kPortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const RowKernels kAvx2Kernels;
#endif

} // namespace tess::blend

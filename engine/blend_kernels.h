#pragma once
// Row kernels of BlendEdges: for Bgrx8 one set per instruction set, for each other
// layout one portable set. Each blends the lanes of a run of pixels with their
// partners' by the blending formula and leaves the reserved sample alone; all sets of
// a layout give the same bytes. The pass drivers in blend_edges.cpp choose the runs,
// partners and weights; pixels lie the layout's pixel bytes apart.
#include <cstddef>
#include <cstdint>

namespace tess::blend {

// The weights of one pixel, one lane per byte of a Bgrx8 pixel: d/band for its own
// value and (band-d)/band for its partner's in blue, green and red, and 1 and 0 in the
// reserved lane, so that lane comes out as it went in. The other layouts' kernels read
// lane 0 alone.
struct alignas(32) PixelWeights {
    double own[4];
    double partner[4];
};

struct RowKernels {
    // `count` consecutive pixels from `own` on, each with the partner that lies
    // partnerStep pixels (+1 or -1) further than the previous one's, starting at
    // `partner`: own = ownWeight*own + partnerWeight*partner. Pixel k takes
    // weights[k * weightStep] (a weightStep of 0: one set of weights for the run).
    void (*blend)(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
                  const PixelWeights* weights, int weightStep);
    // The Top pass's form over consecutive pixels and partners:
    // own = (own*d)/band + partnerWeight*partner.
    void (*blendTop)(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                     double partnerWeight);
};

extern const RowKernels kPortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const RowKernels kAvx2Kernels;
#endif

} // namespace tess::blend

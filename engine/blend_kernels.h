#pragma once
// Row kernels of BlendEdges: for each layout a portable set, and an AVX2 set where the
// table below has one. Each blends the lanes of a run of pixels with their
// partners' by the blending formula and leaves the reserved sample alone; all sets of
// a layout give the same bytes. The pass drivers in blend_edges.cpp choose the runs,
// partners and weights; pixels lie the layout's pixel bytes apart.
#include "engine/picture_view.h"

#include <cstddef>
#include <cstdint>

namespace tess::blend {

// The weights of one pixel, one lane per sample of a four-sample pixel: d/band for its
// own value and (band-d)/band for its partner's in the colour lanes, and 1 and 0 in
// lane 3, so that an X sample there comes out as it went in. Kernels of a layout with
// alpha or with one sample read lane 0 alone.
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

// One layout's kernel set of an instruction set.
struct LayoutKernels {
    PixelLayout layout;
    RowKernels kernels;
};

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 sets, one row a layout; a layout without a row blends in portable code.
extern const LayoutKernels kAvx2Kernels[];
extern const std::size_t kAvx2KernelCount;
#endif

} // namespace tess::blend

// AVX2 row kernels of BlendEdges. One pixel is one vector of four doubles (blue,
// green, red, reserved); the reserved lane gets the weights 1 and 0, so it comes out
// as it went in. Multiplications, divisions and additions are the IEEE operations of
// the portable kernels in the same order (no fused multiply-add: the project builds
// with -ffp-contract=off), and the conversion to integers rounds half to even under
// the default rounding mode, so both kernels give the same bytes.
#include "engine/blend_kernels.h"

#include <cstring>
#include <immintrin.h>

namespace tess::blend {
namespace {

inline __m256d loadPixel(const std::uint8_t* p)
{
    std::int32_t bytes;
    std::memcpy(&bytes, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

inline void storePixel(std::uint8_t* p, __m256d value)
{
    __m128i whole = _mm256_cvtpd_epi32(value);
    whole = _mm_packus_epi32(whole, whole);
    whole = _mm_packus_epi16(whole, whole);
    const std::int32_t bytes = _mm_cvtsi128_si32(whole);
    std::memcpy(p, &bytes, 4);
}

// (w, w, w, reserved) with the reserved lane last in memory order.
inline __m256d colourWeights(double weight, double reserved) { return _mm256_set_pd(reserved, weight, weight, weight); }

inline void blendPixel(std::uint8_t* own, const std::uint8_t* partner, __m256d ownWeights, __m256d partnerWeights)
{
    const __m256d o = loadPixel(own);
    const __m256d p = loadPixel(partner);
    storePixel(own, _mm256_add_pd(_mm256_mul_pd(ownWeights, o), _mm256_mul_pd(partnerWeights, p)));
}

void rowsAvx2(std::uint8_t* own, const std::uint8_t* partner, int width, double ownWeight, double partnerWeight)
{
    const __m256d ow = colourWeights(ownWeight, 1.0);
    const __m256d pw = colourWeights(partnerWeight, 0.0);
    for (int x = 0; x < width; ++x, own += 4, partner += 4)
        blendPixel(own, partner, ow, pw);
}

void rowsTopAvx2(std::uint8_t* own, const std::uint8_t* partner, int width, std::int64_t d, std::int64_t band,
                 double partnerWeight)
{
    // own * d is exact in double (below 2^53), so the product equals the integer one.
    const __m256d dv = colourWeights(double(d), 1.0);
    const __m256d bandV = colourWeights(double(band), 1.0);
    const __m256d pw = colourWeights(partnerWeight, 0.0);
    for (int x = 0; x < width; ++x, own += 4, partner += 4) {
        const __m256d o = loadPixel(own);
        const __m256d p = loadPixel(partner);
        const __m256d t1 = _mm256_div_pd(_mm256_mul_pd(o, dv), bandV);
        storePixel(own, _mm256_add_pd(t1, _mm256_mul_pd(pw, p)));
    }
}

void columnsAvx2(std::uint8_t* row, int maxX, int count, bool rightEdge, const double* ownWeights,
                 const double* partnerWeights)
{
    const std::ptrdiff_t step = rightEdge ? -4 : 4;
    std::uint8_t* own = row + (rightEdge ? std::ptrdiff_t(maxX) * 4 : 0);
    const std::uint8_t* partner = row + (rightEdge ? 0 : std::ptrdiff_t(maxX) * 4);
    for (int d = 0; d < count; ++d, own += step, partner -= step)
        blendPixel(own, partner, colourWeights(ownWeights[d], 1.0), colourWeights(partnerWeights[d], 0.0));
}

} // namespace

const RowKernels kAvx2Kernels{rowsAvx2, rowsTopAvx2, columnsAvx2};

} // namespace tess::blend

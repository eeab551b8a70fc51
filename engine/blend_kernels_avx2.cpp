// AVX2 row kernels of BlendEdges. One pixel is one vector of four doubles (blue,
// green, red, reserved); the reserved lane gets the weights 1 and 0, so it comes out
// as it went in. Multiplications, divisions and additions are the IEEE operations of
// the portable kernels in the same order (no fused multiply-add: the project builds
// with -ffp-contract=off), and the conversion to integers rounds half to even under
// the default rounding mode, so both kernel sets give the same bytes. Four pixels are
// packed back together and stored at once; every pixel and partner of a group is read
// before the group is written.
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

inline __m128i packFour(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
}

inline void storePixel(std::uint8_t* p, __m128i whole)
{
    const std::int32_t bytes = _mm_cvtsi128_si32(packFour(whole, whole, whole, whole));
    std::memcpy(p, &bytes, 4);
}

// Runs `mix(k, own, partner)` for every pixel k of the run and stores the results,
// four at a time.
template <class Mix>
inline void blendRun(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count, Mix mix)
{
    const std::ptrdiff_t step = partnerStep * 4;
    int k = 0;
    for (; k + 4 <= count; k += 4, own += 16, partner += 4 * step) {
        const __m128i a = mix(k, own, partner);
        const __m128i b = mix(k + 1, own + 4, partner + step);
        const __m128i c = mix(k + 2, own + 8, partner + 2 * step);
        const __m128i d = mix(k + 3, own + 12, partner + 3 * step);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(own), packFour(a, b, c, d));
    }
    for (; k < count; ++k, own += 4, partner += step)
        storePixel(own, mix(k, own, partner));
}

inline __m128i weighted(const std::uint8_t* own, const std::uint8_t* partner, __m256d ownWeights,
                        __m256d partnerWeights)
{
    return _mm256_cvtpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(ownWeights, loadPixel(own)), _mm256_mul_pd(partnerWeights, loadPixel(partner))));
}

void blendAvx2(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
               const PixelWeights* weights, int weightStep)
{
    if (weightStep == 0) {
        const __m256d ow = _mm256_load_pd(weights->own);
        const __m256d pw = _mm256_load_pd(weights->partner);
        blendRun(own, partner, partnerStep, count,
                 [&](int, const std::uint8_t* o, const std::uint8_t* p) { return weighted(o, p, ow, pw); });
    } else {
        blendRun(own, partner, partnerStep, count, [&](int k, const std::uint8_t* o, const std::uint8_t* p) {
            const PixelWeights& w = weights[std::ptrdiff_t(k) * weightStep];
            return weighted(o, p, _mm256_load_pd(w.own), _mm256_load_pd(w.partner));
        });
    }
}

void blendTopAvx2(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                  double partnerWeight)
{
    // own * d is exact in double (below 2^53), so the product equals the integer one.
    const __m256d dv = _mm256_set_pd(1.0, double(d), double(d), double(d));
    const __m256d bandV = _mm256_set_pd(1.0, double(band), double(band), double(band));
    const __m256d pw = _mm256_set_pd(0.0, partnerWeight, partnerWeight, partnerWeight);
    blendRun(own, partner, 1, count, [&](int, const std::uint8_t* o, const std::uint8_t* p) {
        const __m256d t1 = _mm256_div_pd(_mm256_mul_pd(loadPixel(o), dv), bandV);
        return _mm256_cvtpd_epi32(_mm256_add_pd(t1, _mm256_mul_pd(pw, loadPixel(p))));
    });
}

} // namespace

const RowKernels kAvx2Kernels{blendAvx2, blendTopAvx2};

} // namespace tess::blend

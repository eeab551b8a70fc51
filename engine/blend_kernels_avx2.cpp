// AVX2 row kernels of BlendEdges. One pixel is one vector of four doubles (blue,
// green, red, reserved); the reserved lane gets the weights 1 and 0, so it comes out
// as it went in. Multiplications, divisions and additions are the IEEE operations of
// the portable kernels in the same order (no fused multiply-add: the project builds
// with -ffp-contract=off), and the conversion to integers rounds half to even under
// the default rounding mode, so both kernel sets give the same bytes. Four pixels are
// packed back together and stored at once; every pixel and partner of a group is read
// before the group is written.
#include "engine/blend_kernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>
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

// ---- The other layouts, bit-exact to their portable kernels in blend_edges.cpp: the
// same IEEE operations in the same order on the same doubles. Integer products the
// portable code forms exactly (a colour times its alpha, a sample times d) are formed
// here as products of doubles, which IEEE rounds from the exact product just as the
// portable code's one conversion to double rounds it.

// Four samples of one pixel as four doubles, and back (rounded half to even).
struct FourBytes {
    static constexpr int kBytes = 4;
    static __m256d load(const std::uint8_t* p) { return loadPixel(p); }
    static void store(std::uint8_t* p, __m128i whole) { storePixel(p, whole); }
};
struct FourWords {
    static constexpr int kBytes = 8;
    static __m256d load(const std::uint8_t* p)
    {
        return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static void store(std::uint8_t* p, __m128i whole)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(whole, whole));
    }
};

// One pixel of four samples whose lane 3 is X or alpha. Without alpha the weights of
// lane 3 are 1 and 0, so X comes back as it was. With alpha, colours are mixed
// premultiplied and divided back by the mixed alpha, or mixed plainly where both
// alphas are equal or the divisor is 0 (mixPixel in blend_edges.cpp).
template <bool Alpha, class First>
inline __m128i mixFour(__m256d own, __m256d partner, __m256d partnerWeights, First first)
{
    const __m256d plain = _mm256_add_pd(first(own), _mm256_mul_pd(partnerWeights, partner));
    if constexpr (!Alpha) {
        return _mm256_cvtpd_epi32(plain);
    } else {
        const __m256d ownAlpha = _mm256_permute4x64_pd(own, 0xFF), partnerAlpha = _mm256_permute4x64_pd(partner, 0xFF);
        const __m256d sameAlpha = _mm256_cmp_pd(ownAlpha, partnerAlpha, _CMP_EQ_OQ);
        // Equal alphas, as over the opaque or evenly clear parts of most pictures: the
        // plain mix, without the division.
        if (_mm256_movemask_pd(sameAlpha) == 0xF)
            return _mm256_cvtpd_epi32(plain);
        const __m256d divisor = _mm256_permute4x64_pd(plain, 0xFF);
        const __m256d premultiplied = _mm256_add_pd(first(_mm256_mul_pd(own, ownAlpha)),
                                                    _mm256_mul_pd(partnerWeights, _mm256_mul_pd(partner, partnerAlpha)));
        const __m256d divided = _mm256_div_pd(premultiplied, divisor);
        const __m256d takePlain = _mm256_cmp_pd(divisor, _mm256_setzero_pd(), _CMP_EQ_OQ);
        // Alpha itself is the plain mix.
        const __m256d colours = _mm256_blendv_pd(divided, plain, takePlain);
        return _mm256_cvtpd_epi32(_mm256_blend_pd(colours, plain, 0b1000));
    }
}

template <class Pixel, bool Alpha>
void blendFour(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
               const PixelWeights* weights, int weightStep)
{
    const std::ptrdiff_t step = partnerStep * Pixel::kBytes;
    // With alpha every lane takes the colour weights (lane 0); without, the weights as
    // they are, 1 and 0 in the X lane.
    const auto weightsOf = [](const double* lanes) {
        return Alpha ? _mm256_broadcast_sd(lanes) : _mm256_load_pd(lanes);
    };
    for (int k = 0; k < count; ++k, own += Pixel::kBytes, partner += step) {
        const PixelWeights& w = weights[std::ptrdiff_t(k) * weightStep];
        const __m256d ownWeights = weightsOf(w.own);
        Pixel::store(own, mixFour<Alpha>(Pixel::load(own), Pixel::load(partner), weightsOf(w.partner),
                                         [&](__m256d v) { return _mm256_mul_pd(ownWeights, v); }));
    }
}

template <class Pixel, bool Alpha>
void blendTopFour(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                  double partnerWeight)
{
    const double keep = Alpha ? double(d) : 1.0, keepBand = Alpha ? double(band) : 1.0;
    const __m256d dv = _mm256_set_pd(keep, double(d), double(d), double(d));
    const __m256d bandV = _mm256_set_pd(keepBand, double(band), double(band), double(band));
    const __m256d pw = _mm256_set_pd(Alpha ? partnerWeight : 0.0, partnerWeight, partnerWeight, partnerWeight);
    const auto first = [&](__m256d v) { return _mm256_div_pd(_mm256_mul_pd(v, dv), bandV); };
    for (int k = 0; k < count; ++k, own += Pixel::kBytes, partner += Pixel::kBytes)
        Pixel::store(own, mixFour<Alpha>(Pixel::load(own), Pixel::load(partner), pw, first));
}

// Grey16: one sample a pixel, four pixels a vector. A run's last pixels (fewer than
// four) go through the same vector code from a copy.
inline __m256d loadGreys(const std::uint8_t* p)
{
    return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

inline void storeGreys(std::uint8_t* p, __m256d values)
{
    const __m128i whole = _mm256_cvtpd_epi32(values);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(whole, whole));
}

// Four pixels from `own` and their partners, `step` bytes apart from one to the next
// (2 or -2), each mixed by mix(own, partner) of four samples at once.
template <class Mix>
inline void greyRun(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t step, int count, Mix mix)
{
    int k = 0;
    for (; k + 4 <= count; k += 4, own += 8, partner += 4 * step) {
        __m256d partners;
        if (step > 0) {
            partners = loadGreys(partner);
        } else {
            partners = _mm256_permute4x64_pd(loadGreys(partner - 6), 0x1B); // the four in reverse
        }
        storeGreys(own, mix(k, loadGreys(own), partners));
    }
    if (k == count)
        return;
    alignas(8) std::uint16_t owns[4] = {}, partners[4] = {};
    const int left = count - k;
    for (int i = 0; i < left; ++i) {
        std::memcpy(&owns[i], own + 2 * i, 2);
        std::memcpy(&partners[i], partner + i * step, 2);
    }
    const auto* ownBytes = reinterpret_cast<std::uint8_t*>(owns);
    alignas(8) std::uint16_t results[4];
    storeGreys(reinterpret_cast<std::uint8_t*>(results),
               mix(k, loadGreys(ownBytes), loadGreys(reinterpret_cast<const std::uint8_t*>(partners))));
    std::memcpy(own, results, std::size_t(2 * left));
}

// Lane 0 of the own (or partner) weights of pixels k..k+3, the last pixel's past the
// run's end (a short last group, whose extra lanes are not stored).
inline __m256d greyWeights(const PixelWeights* weights, int weightStep, int k, int count, bool partnerSide)
{
    double lanes[4];
    for (int i = 0; i < 4; ++i) {
        const PixelWeights& w = weights[std::ptrdiff_t(std::min(k + i, count - 1)) * weightStep];
        lanes[i] = partnerSide ? w.partner[0] : w.own[0];
    }
    return _mm256_loadu_pd(lanes);
}

void blendGrey(std::uint8_t* own, const std::uint8_t* partner, std::ptrdiff_t partnerStep, int count,
               const PixelWeights* weights, int weightStep)
{
    greyRun(own, partner, partnerStep * 2, count, [&](int k, __m256d o, __m256d p) {
        const __m256d ow = greyWeights(weights, weightStep, k, count, false);
        const __m256d pw = greyWeights(weights, weightStep, k, count, true);
        return _mm256_add_pd(_mm256_mul_pd(ow, o), _mm256_mul_pd(pw, p));
    });
}

void blendTopGrey(std::uint8_t* own, const std::uint8_t* partner, int count, std::int64_t d, std::int64_t band,
                  double partnerWeight)
{
    const __m256d dv = _mm256_set1_pd(double(d)), bandV = _mm256_set1_pd(double(band));
    const __m256d pw = _mm256_set1_pd(partnerWeight);
    greyRun(own, partner, 2, count, [&](int, __m256d o, __m256d p) {
        return _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(o, dv), bandV), _mm256_mul_pd(pw, p));
    });
}

} // namespace

const LayoutKernels kAvx2Kernels[] = {
    {PixelLayout::Bgrx8, {blendAvx2, blendTopAvx2}},
    {PixelLayout::Bgra8, {blendFour<FourBytes, true>, blendTopFour<FourBytes, true>}},
    {PixelLayout::Rgbx16, {blendFour<FourWords, false>, blendTopFour<FourWords, false>}},
    {PixelLayout::Rgba16, {blendFour<FourWords, true>, blendTopFour<FourWords, true>}},
    {PixelLayout::Grey16, {blendGrey, blendTopGrey}},
};
const std::size_t kAvx2KernelCount = std::size(kAvx2Kernels);

} // namespace tess::blend

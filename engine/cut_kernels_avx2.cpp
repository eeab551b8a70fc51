// The cut's kernels in AVX2: eight pixels or pixel pairs, four path positions at a
// time, the rest as the portable kernels do it.
#include "engine/cut_kernels.h"

#include <immintrin.h>

#include <cstring>
#include <limits>

namespace tess::cut {
namespace {

// Eight pixels of b from b + 4i on, or (mirrored) from b - 4i back.
__m256i eightOf(const std::uint8_t* b, bool mirrored, int i)
{
    if (!mirrored)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
    // Mirrored pixel i + 7 has the lowest address, so the load starts there and the permute turns
    // the order round. For i = 0 it covers b - 28 to b + 3, and the pixel at b moves from the last
    // place to the first.
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b - 4 * std::ptrdiff_t(i) - 28)),
                                       _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

void errorsAvx2(const std::uint8_t* a, const std::uint8_t* b, bool mirrored, int count, std::int64_t* out)
{
    // Clearing the X byte in both operands makes its difference 0, so the fourth lane adds nothing
    // to the sums.
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i own = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i)), colours);
        const __m256i other = _mm256_and_si256(eightOf(b, mirrored, i), colours);
        // Per 128-bit half: pixels 0, 1 in the low unpack, 2, 3 in the high one; the
        // pair sums and their horizontal add put each half's four pixels in order.
        const __m256i low = _mm256_sub_epi16(_mm256_unpacklo_epi8(own, zero), _mm256_unpacklo_epi8(other, zero));
        const __m256i high = _mm256_sub_epi16(_mm256_unpackhi_epi8(own, zero), _mm256_unpackhi_epi8(other, zero));
        // Differences lie within -255..255 and fit 16 bits. The multiply-add gives blue and green
        // squared in one 32-bit sum, red and the cleared X in the next, and the horizontal add
        // joins them: differences 3, -4, 12 give 25 and 144, then 169.
        const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(low, low), _mm256_madd_epi16(high, high));
        // A sum is at most 3 * 255^2 = 195075, so the signed widening to 64 bits keeps its value.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvtepi32_epi64(_mm256_castsi256_si128(sums)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4),
                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sums, 1)));
    }
    const std::ptrdiff_t bStep = mirrored ? -4 : 4;
    for (; i < count; ++i) {
        const std::uint8_t *p = a + 4 * i, *q = b + bStep * i;
        std::int64_t sum = 0;
        for (int lane = 0; lane < 3; ++lane)
            sum += (std::int64_t(p[lane]) - q[lane]) * (std::int64_t(p[lane]) - q[lane]);
        out[i] = sum;
    }
}

void windowsAvx2(const std::int64_t* error, int window, int positions, std::int64_t* cost)
{
    int p = 0;
    // Four neighbouring windows grow together, lane k adding error[p + k + q]. With window 4 and p
    // = 0 the loads start at errors 0, 1, 2 and 3, so the last one read is error[6], the end of
    // the fourth window; nothing beyond the errors the scalar loop needs is touched.
    for (; p + 4 <= positions; p += 4) {
        __m256i sum = _mm256_setzero_si256();
        for (int q = 0; q < window; ++q)
            sum = _mm256_add_epi64(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(error + p + q)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cost + p), sum);
    }
    for (; p < positions; ++p) {
        std::int64_t sum = 0;
        for (int q = 0; q < window; ++q)
            sum += error[p + q];
        cost[p] = sum;
    }
}

void stepAvx2(const std::int64_t* total, const std::int64_t* cost, std::int64_t* next, std::int8_t* moves,
              int positions)
{
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    // Scalar step for the positions the vector loop can't take: the first, which has no position
    // before it, and the last ones. Its tie order must match the vector code's, or the path would
    // depend on where a block ends.
    const auto one = [&](int p) {
        std::int64_t best = total[p];
        std::int8_t move = 0;
        const std::int64_t before = p > 0 ? total[p - 1] : none, after = p + 1 < positions ? total[p + 1] : none;
        if (before < best)
            best = before, move = -1;
        if (after < best)
            best = after, move = 1;
        next[p] = best + cost[p];
        moves[p] = move;
    };
    // Without positions there is no total[0] for the call below to read.
    if (positions <= 0)
        return;
    one(0);
    // The low byte of each of the four moves, gathered into the lowest bytes of each half.
    const __m256i lowBytes = _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 8, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int p = 1;
    // The bound is strict because the load of the following totals reaches total[p + 4]. With 9
    // positions one block takes 1 to 4 and the scalar step 5 to 8; with 10 a second block takes 5
    // to 8 and reads total[9].
    for (; p + 4 < positions; p += 4) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(total + p));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(total + p - 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(total + p + 1));
        const __m256i fromBefore = _mm256_cmpgt_epi64(here, before);
        __m256i best = _mm256_blendv_epi8(here, before, fromBefore);
        // Tested against the better of the first two, not against the total here, so that on a tie
        // the position before wins over the one after.
        const __m256i fromAfter = _mm256_cmpgt_epi64(best, after);
        best = _mm256_blendv_epi8(best, after, fromAfter);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + p),
                            _mm256_add_epi64(best, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cost + p))));
        // -1 where only the one before is least, then +1 where the one after is.
        const __m256i move = _mm256_sub_epi64(_mm256_andnot_si256(fromAfter, fromBefore), fromAfter);
        // The shuffle works within each 128-bit half, so two moves end up at the bottom of each
        // half and the halves are joined afterwards.
        const __m256i gathered = _mm256_shuffle_epi8(move, lowBytes);
        const auto lowHalf = std::uint16_t(_mm_extract_epi16(_mm256_castsi256_si128(gathered), 0));
        const auto highHalf = std::uint16_t(_mm_extract_epi16(_mm256_extracti128_si256(gathered, 1), 0));
        // The first move must be in the lowest byte, as x86 stores that one first: moves -1, 0, 1,
        // 0 give halves 0x00FF and 0x0001, joined as 0x000100FF.
        const std::uint32_t four = std::uint32_t(lowHalf) | std::uint32_t(highHalf) << 16;
        std::memcpy(moves + p, &four, 4);
    }
    for (; p < positions; ++p)
        one(p);
}

void takeAvx2(std::uint8_t* own, const std::uint8_t* b, bool mirrored, int count)
{
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(own + 4 * i);
        // The mask picks the three colour bytes from the partner and X from the pixel itself. The
        // store covers whole pixels, so X is written back with the value just loaded.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), eightOf(b, mirrored, i), colours));
    }
    const std::ptrdiff_t bStep = mirrored ? -4 : 4;
    for (; i < count; ++i)
        for (int lane = 0; lane < 3; ++lane)
            own[4 * i + lane] = b[bStep * i + lane];
}

void takeWhereAvx2(std::uint8_t* own, const std::uint8_t* b, const int* path, int d, int count)
{
    // AVX2 compares signed integers for greater, not for greater or equal, so path >= d is tested
    // as path > d - 1; at d = 0 a path position of 0 is still taken.
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF), before = _mm256_set1_epi32(d - 1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i taken = _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(path + i)), before);
        auto* at = reinterpret_cast<__m256i*>(own + 4 * i);
        // A pixel whose path lies short of d has an all-zero mask and gets its own bytes back.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), eightOf(b, false, i),
                                                   _mm256_and_si256(taken, colours)));
    }
    for (; i < count; ++i)
        if (path[i] >= d)
            for (int lane = 0; lane < 3; ++lane)
                own[4 * i + lane] = b[4 * i + lane];
}

} // namespace

// Only for processors with AVX2, as the instructions fault elsewhere; cutKernelsFor hands this set
// out for InstructionSet::Avx2 alone.
const CutKernels kAvx2CutKernels{errorsAvx2, windowsAvx2, stepAvx2, takeAvx2, takeWhereAvx2};

} // namespace tess::cut

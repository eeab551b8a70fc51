/*
 * Estimates how far a picture must be shifted along x and along y to match itself again, and turns
 * those shifts into side lengths holding whole repeats. The pixels become one plane of luminances
 * with its slow changes subtracted, and both axes read that plane: the autocorrelation step gives
 * one sum per shift, and periodOf picks a peak from the sums and refines it. An axis without a
 * usable peak comes back as a default AxisPeriod, which SnapToPeriod answers with the unchanged
 * side. FitRegion runs the whole chain on a selection.
 */
#include "engine/pattern_period.h"

#include "common/usable_cores.h"
#include "engine/engine_error.h"
#include "engine/fftw_planner.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"
#include "engine/texture_rules.h"
#include "engine/wrapped_blur.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace tess {
namespace {

constexpr int kShortestPeriod = 4;
// Not a cap: the stride is a whole-number quotient, so 1023 lines are all read, while 1024 give
// stride 2 and 512 lines read.
constexpr int kSampledLines = 512;
constexpr double kFractionShare = 0.9;
constexpr double kWeakest = 0.1;
constexpr int kLargestMeasured = 2048; // pixels a side

// Luminance on the 0..255 scale, premultiplied by alpha.
template <class S>
std::vector<double> luminances(ConstPictureView picture)
{
    const double scale = 255.0 / S::kMax;
    std::vector<double> plane(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* pixel = picture.row(y);
        for (int x = 0; x < picture.width; ++x, pixel += S::kPixelBytes) {
            double value = S::kColours == 1 ? double(S::get(pixel, S::facts.red))
                                            : 0.299 * S::get(pixel, S::facts.red) +
                                                  0.587 * S::get(pixel, S::facts.green) +
                                                  0.114 * S::get(pixel, S::facts.blue);
            if constexpr (S::kAlpha)
                value *= double(S::get(pixel, S::facts.alpha)) / S::kMax;
            plane[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] = value * scale;
        }
    }
    return plane;
}

// R(d) for d = 0..length-1, summed over `lines` lines of `length` values, value(line, t).
template <class Value>
std::vector<double> autocorrelation(int lines, int length, const Value& value)
{
    // With twice the length, a shift below `length` cannot meet the line's start again: for length
    // 8, values lie at most 7 apart, while shift 3 would wrap only onto values 13 apart.
    const int padded = 2 * length;
    std::vector<double> line(static_cast<std::size_t>(padded)), sum(static_cast<std::size_t>(length));
    std::vector<std::complex<double>> spectrum(static_cast<std::size_t>(padded / 2 + 1));
    auto* complexSpectrum = reinterpret_cast<fftw_complex*>(spectrum.data());
    // Both plans are tied to these buffers' addresses, so `line` and `spectrum` must not be
    // resized while the plans are in use.
    const FftwPlan forward =
        MakeFftwPlan([&] { return fftw_plan_dft_r2c_1d(padded, line.data(), complexSpectrum, FFTW_ESTIMATE); });
    const FftwPlan backward =
        MakeFftwPlan([&] { return fftw_plan_dft_c2r_1d(padded, complexSpectrum, line.data(), FFTW_ESTIMATE); });
    const int stride = std::max(1, lines / kSampledLines);
    for (int l = 0; l < lines; l += stride) {
        // The inverse transform of the previous line filled the whole buffer, padding included, so
        // the zeros must be restored each time.
        std::fill(line.begin(), line.end(), 0.0);
        double mean = 0;
        for (int t = 0; t < length; ++t)
            mean += value(l, t) / length;
        for (int t = 0; t < length; ++t)
            line[std::size_t(t)] = value(l, t) - mean;
        fftw_execute(forward.get());
        // The inverse transform of the squared magnitudes is the line's autocorrelation. FFTW
        // leaves it scaled by `padded`, which cancels when periodOf divides by sums[0].
        for (std::complex<double>& c : spectrum)
            c = std::norm(c);
        fftw_execute(backward.get());
        for (int d = 0; d < length; ++d)
            sum[std::size_t(d)] += line[std::size_t(d)];
    }
    return sum;
}

// The peak's position near `at` (within a pixel): the local maximum there, moved by the
// parabola through it and its neighbours.
double peakNear(const std::vector<double>& r, double at, int last)
{
    const int centre = int(std::nearbyint(at));
    // Keeps both neighbours inside the array for the parabola; this needs `last` to be at least 2
    // and a valid index of r.
    int best = std::clamp(centre, 1, last - 1);
    for (int d = std::max(1, centre - 1); d <= std::min(last - 1, centre + 1); ++d)
        if (r[std::size_t(d)] > r[std::size_t(best)])
            best = d;
    const double before = r[std::size_t(best - 1)], here = r[std::size_t(best)], after = r[std::size_t(best + 1)];
    const double curve = before - 2 * here + after;
    // Values 0.6, 0.9, 0.8 give curve -0.4 and an offset of -0.2 / -0.8 = 0.25 pixel to the right.
    // Without a downward curve there is no vertex to use, so the whole position stands.
    return curve < 0 ? best + std::clamp((before - after) / (2 * curve), -0.5, 0.5) : double(best);
}

AxisPeriod periodOf(const std::vector<double>& sums, int length)
{
    const int last = length / 2; // shifts up to half the side
    // A flat plane has no energy at shift 0, and the division below would fail on it.
    if (length < 2 * kShortestPeriod || sums[0] <= 0)
        return {};
    std::vector<double> r(sums.size());
    for (std::size_t d = 0; d < r.size(); ++d)
        r[d] = sums[d] / sums[0];
    // The uneven comparisons let a plateau count once, at its right end. Reads d - 1 and d + 1, so
    // d must have both neighbours.
    const auto isPeak = [&](int d) {
        return r[std::size_t(d)] >= r[std::size_t(d - 1)] && r[std::size_t(d)] > r[std::size_t(d + 1)];
    };
    // How far a peak rises above the dip before it.
    const auto prominence = [&](int d) {
        double dip = r[std::size_t(d)];
        for (int t = d / 2; t < d; ++t)
            dip = std::min(dip, r[std::size_t(t)]);
        return r[std::size_t(d)] - dip;
    };
    int best = 0;
    // The strict comparison keeps the shortest shift among equally prominent peaks.
    for (int d = kShortestPeriod; d < last; ++d)
        if (isPeak(d) && (best == 0 || prominence(d) > prominence(best)))
            best = d;
    if (best == 0)
        return {};
    // The pattern's own step: the smallest whole fraction of the best that is nearly as strong.
    int chosen = best;
    // Counts k down so that the shortest fraction is tried first. For best = 60 it starts at k =
    // 15 (shift 4); a step of 20 is reached at k = 3, where shifts 19 to 21 are checked.
    for (int k = best / kShortestPeriod; k >= 2; --k) {
        const double at = double(best) / k;
        const int near = int(std::nearbyint(at));
        int found = 0;
        for (int d = std::max(kShortestPeriod, near - 1); d <= near + 1 && d < last; ++d)
            if (isPeak(d) && prominence(d) >= kFractionShare * prominence(best))
                found = d;
        if (found) {
            chosen = found;
            break;
        }
    }
    if (prominence(chosen) < kWeakest)
        return {};
    // Refined at the largest multiple that still has a peak within reach.
    double period = peakNear(r, chosen, last);
    // An error in the peak's position is divided by m. With chosen = 20, last = 256 and a first
    // estimate of 20.3, m = 12 looks near 243.6; a peak at 244.1 gives 20.34. If the estimate has
    // drifted more than a pixel there, a smaller multiple is tried, and without any the first
    // estimate stays.
    for (int m = (last - 1) / chosen; m >= 2; --m) {
        const double at = peakNear(r, period * m, last);
        if (std::abs(at - period * m) <= 1.0 && isPeak(int(std::nearbyint(at)))) {
            period = at / m;
            break;
        }
    }
    // r can be negative in the dip, so a prominence may exceed 1 before the clamp.
    return {period, std::clamp(prominence(chosen), 0.0, 1.0)};
}

template <class S>
PatternPeriod measure(ConstPictureView picture, int threads)
{
    const int width = picture.width, height = picture.height;
    std::vector<double> plane = luminances<S>(picture), low = plane;
    LoopPool pool(ThreadsFor(threads));
    WrappedBlur blur(width, height, std::min(width, height) / 6.0, pool);
    blur.apply(low.data());
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] -= low[i];
    const auto at = [&](int x, int y) { return plane[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
    PatternPeriod result;
    // The callback takes the line first and the position along it second, hence the swapped names:
    // rows are the lines for `across`, columns for `down`.
    result.across = periodOf(autocorrelation(height, width, [&](int y, int x) { return at(x, y); }), width);
    result.down = periodOf(autocorrelation(width, height, [&](int x, int y) { return at(x, y); }), height);
    return result;
}

} // namespace

PatternPeriod MeasurePeriod(ConstPictureView picture, int threads)
{
    if (!picture.hasPixels())
        return {};
    const int width = std::min(picture.width, kLargestMeasured), height = std::min(picture.height, kLargestMeasured);
    // Crops by moving the start pointer and keeping bytesPerLine, so nothing is copied; a width of
    // 3000 starts at column 476.
    picture = ConstPictureView(picture.row((picture.height - height) / 2) +
                                   std::ptrdiff_t((picture.width - width) / 2) * picture.pixelBytes(),
                               width, height, picture.bytesPerLine, picture.layout);
    return OutOfMemoryAsError([&] {
        return WithLayout(picture.layout, [&](auto samples) { return measure<decltype(samples)>(picture, threads); });
    });
}

int SnapToPeriod(int side, const AxisPeriod& period, int room, int smallest)
{
    if (!period.found())
        return side;
    const auto sideOf = [&](double n) { return int(std::nearbyint(n * period.period)); };
    double n = std::max(1.0, std::nearbyint(side / period.period));
    // Stops at one period even if that exceeds `room`; the final check catches this case.
    while (n > 1 && sideOf(n) > room)
        --n;
    // Side 100 with period 30 rounds to 3 periods, 90. With smallest 100 and room 130 it grows to
    // 120; with room 110 it cannot, and 100 is returned unchanged.
    while (sideOf(n) < smallest && sideOf(n + 1) <= room)
        ++n;
    const int snapped = sideOf(n);
    return snapped >= smallest && snapped <= room ? snapped : side;
}

RegionFit FitRegion(ConstPictureView input, const SelectionRect& selection, int threads)
{
    const CapturePlan plan = PlanCapture(input.width, input.height, selection, false, 0, 0);
    const ConstPictureView region(input.row(plan.top) + std::ptrdiff_t(plan.left) * input.pixelBytes(), plan.width,
                                  plan.height, input.bytesPerLine, input.layout);
    // Only the selected pixels are measured, yet the snapped sides may reach past the selection,
    // as far as the input goes.
    const PatternPeriod period = MeasurePeriod(region, threads);
    const int smallest = kOutputSideRule.smallest;
    return {{double(plan.left), double(plan.top),
             double(SnapToPeriod(plan.width, period.across, input.width - plan.left, smallest)),
             double(SnapToPeriod(plan.height, period.down, input.height - plan.top, smallest))},
            period};
}

} // namespace tess

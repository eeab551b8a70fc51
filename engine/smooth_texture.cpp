#include "engine/smooth_texture.h"

#include "engine/engine_error.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace tess {
namespace {

using Complex = std::complex<float>;
static_assert(sizeof(Complex) == sizeof(fftwf_complex));

// FFTW's planner is not safe to call from several threads; executing plans is.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

struct FftwFree {
    void operator()(void* block) const { fftwf_free(block); }
};
template <class T>
using FftwBlock = std::unique_ptr<T[], FftwFree>;

template <class T>
FftwBlock<T> allocate(std::size_t count)
{
    FftwBlock<T> block(static_cast<T*>(fftwf_malloc(count * sizeof(T))));
    if (!block)
        throw EngineError::outOfMemory();
    return block;
}

struct PlanFree {
    void operator()(fftwf_plan plan) const
    {
        const std::lock_guard lock(plannerLock());
        fftwf_destroy_plan(plan);
    }
};
using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanFree>;

// FFTW_ESTIMATE: measuring would cost more than the transform, and leaves the arrays alone.
template <class MakePlan>
Plan makePlan(MakePlan make)
{
    const std::lock_guard lock(plannerLock());
    static const bool threads = fftwf_init_threads() != 0;
    if (threads)
        fftwf_plan_with_nthreads(int(std::max(1u, std::thread::hardware_concurrency())));
    Plan plan(make());
    if (!plan)
        throw EngineError::outOfMemory();
    return plan;
}

// 2 cos(2 pi k / n) and e^{2 pi i k / n} for k = 0..n-1, computed in double.
struct Twiddles {
    std::vector<float> twoCos;
    std::vector<Complex> oneMinusRoot; // 1 - e^{2 pi i k / n}
    explicit Twiddles(int n) : twoCos(std::size_t(n)), oneMinusRoot(std::size_t(n))
    {
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * double(k) / double(n);
            twoCos[std::size_t(k)] = float(2 * std::cos(angle));
            oneMinusRoot[std::size_t(k)] = Complex(float(1 - std::cos(angle)), float(-std::sin(angle)));
        }
    }
};

} // namespace

void SmoothTexture(PictureView picture)
{
    if (!picture.hasPixels())
        return;
    const int rows = picture.height, columns = picture.width;
    const int halfColumns = columns / 2 + 1; // the r2c transform keeps r = 0..N/2
    const int halfRows = rows / 2 + 1;

    // The inverse transform works in place: row y of s is the first N floats of the
    // spectrum's row y (of N/2 + 1 complex numbers).
    auto spectrum = allocate<Complex>(std::size_t(rows) * std::size_t(halfColumns));
    float* const smooth = reinterpret_cast<float*>(spectrum.get());
    const std::size_t smoothRowFloats = std::size_t(halfColumns) * 2;
    auto columnJumps = allocate<float>(std::size_t(columns));
    auto columnSpectrum = allocate<Complex>(std::size_t(halfColumns));
    auto rowJumps = allocate<float>(std::size_t(rows));
    auto rowSpectrum = allocate<Complex>(std::size_t(halfRows));
    auto asFftw = [](Complex* c) { return reinterpret_cast<fftwf_complex*>(c); };
    const Plan across = makePlan([&] {
        return fftwf_plan_dft_r2c_1d(columns, columnJumps.get(), asFftw(columnSpectrum.get()), FFTW_ESTIMATE);
    });
    const Plan down = makePlan(
        [&] { return fftwf_plan_dft_r2c_1d(rows, rowJumps.get(), asFftw(rowSpectrum.get()), FFTW_ESTIMATE); });
    const Plan inverse = makePlan([&] {
        return fftwf_plan_dft_c2r_2d(rows, columns, asFftw(spectrum.get()), smooth, FFTW_ESTIMATE);
    });
    const Twiddles q(rows), r(columns);
    // The inverse transform is not normalised: S / (M N) comes back as s.
    const float scale = float(1.0 / (double(rows) * double(columns)));

    const std::uint8_t* top = picture.row(0);
    const std::uint8_t* bottom = picture.row(rows - 1);
    for (int channel = 0; channel < 3; ++channel) {
        // a(x) = u(M-1, x) - u(0, x), b(y) = u(y, N-1) - u(y, 0): the jumps across the wrap.
        for (int x = 0; x < columns; ++x)
            columnJumps[std::size_t(x)] = float(int(bottom[x * 4 + channel]) - int(top[x * 4 + channel]));
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* row = picture.row(y);
            rowJumps[std::size_t(y)] = float(int(row[(columns - 1) * 4 + channel]) - int(row[channel]));
        }
        fftwf_execute(across.get());
        fftwf_execute(down.get());
        for (int qi = 0; qi < rows; ++qi) {
            // B(q) of a real line: the conjugate of B(M - q) above M/2.
            const Complex b = qi < halfRows ? rowSpectrum[std::size_t(qi)] : std::conj(rowSpectrum[std::size_t(rows - qi)]);
            const Complex rowTerm = q.oneMinusRoot[std::size_t(qi)];
            const float twoCosQ = q.twoCos[std::size_t(qi)] - 4.0f;
            Complex* out = spectrum.get() + std::size_t(qi) * std::size_t(halfColumns);
            // Written out in reals: std::complex's product guards against infinities
            // with a library call per sample.
            for (int ri = 0; ri < halfColumns; ++ri) {
                const Complex a = columnSpectrum[std::size_t(ri)], columnTerm = r.oneMinusRoot[std::size_t(ri)];
                const float re = (a.real() * rowTerm.real() - a.imag() * rowTerm.imag()) +
                                 (b.real() * columnTerm.real() - b.imag() * columnTerm.imag());
                const float im = (a.real() * rowTerm.imag() + a.imag() * rowTerm.real()) +
                                 (b.real() * columnTerm.imag() + b.imag() * columnTerm.real());
                const float factor = scale / (twoCosQ + r.twoCos[std::size_t(ri)]);
                out[ri] = Complex(re * factor, im * factor);
            }
        }
        spectrum[0] = Complex(0, 0);
        fftwf_execute(inverse.get());
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row = picture.row(y) + channel;
            const float* s = smooth + std::size_t(y) * smoothRowFloats;
            for (int x = 0; x < columns; ++x) {
                // lrint rounds half to even under the default rounding mode, like nearbyint.
                const long value = std::lrint(float(row[x * 4]) - s[x]);
                row[x * 4] = std::uint8_t(std::clamp(value, 0L, 255L));
            }
        }
    }
}

} // namespace tess

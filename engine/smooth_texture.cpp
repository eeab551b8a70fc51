#include "engine/smooth_texture.h"

#include "engine/engine_error.h"
#include "engine/pixel_samples.h"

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

// FFTW's single and double precision interfaces under one name each.
template <class Real>
struct Fftw;

template <>
struct Fftw<float> {
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void* malloc(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void free(void* block) { fftwf_free(block); }
    static int initThreads() { return fftwf_init_threads(); }
    static void planWithThreads(int threads) { fftwf_plan_with_nthreads(threads); }
    static Plan across(int n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static Plan inverse(int rows, int columns, Complex* in, float* out)
    {
        return fftwf_plan_dft_c2r_2d(rows, columns, in, out, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftwf_execute(plan); }
    static void destroy(Plan plan) { fftwf_destroy_plan(plan); }
};

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* malloc(std::size_t bytes) { return fftw_malloc(bytes); }
    static void free(void* block) { fftw_free(block); }
    static int initThreads() { return fftw_init_threads(); }
    static void planWithThreads(int threads) { fftw_plan_with_nthreads(threads); }
    static Plan across(int n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static Plan inverse(int rows, int columns, Complex* in, double* out)
    {
        return fftw_plan_dft_c2r_2d(rows, columns, in, out, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftw_execute(plan); }
    static void destroy(Plan plan) { fftw_destroy_plan(plan); }
};

// FFTW's planner is not safe to call from several threads; executing plans is.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

template <class Real>
struct FftwFree {
    void operator()(void* block) const { Fftw<Real>::free(block); }
};
template <class Real, class T>
using FftwBlock = std::unique_ptr<T[], FftwFree<Real>>;

template <class Real, class T>
FftwBlock<Real, T> allocate(std::size_t count)
{
    FftwBlock<Real, T> block(static_cast<T*>(Fftw<Real>::malloc(count * sizeof(T))));
    if (!block)
        throw EngineError::outOfMemory();
    return block;
}

template <class Real>
struct PlanFree {
    void operator()(typename Fftw<Real>::Plan plan) const
    {
        const std::lock_guard lock(plannerLock());
        Fftw<Real>::destroy(plan);
    }
};
template <class Real>
using Plan = std::unique_ptr<std::remove_pointer_t<typename Fftw<Real>::Plan>, PlanFree<Real>>;

// FFTW_ESTIMATE: measuring would cost more than the transform, and leaves the arrays alone.
template <class Real, class MakePlan>
Plan<Real> makePlan(MakePlan make)
{
    const std::lock_guard lock(plannerLock());
    static const bool threads = Fftw<Real>::initThreads() != 0;
    if (threads)
        Fftw<Real>::planWithThreads(int(std::max(1u, std::thread::hardware_concurrency())));
    Plan<Real> plan(make());
    if (!plan)
        throw EngineError::outOfMemory();
    return plan;
}

// 2 cos(2 pi k / n) and e^{2 pi i k / n} for k = 0..n-1, computed in double.
template <class Real>
struct Twiddles {
    using Complex = std::complex<Real>;
    std::vector<Real> twoCos;
    std::vector<Complex> oneMinusRoot; // 1 - e^{2 pi i k / n}
    explicit Twiddles(int n) : twoCos(std::size_t(n)), oneMinusRoot(std::size_t(n))
    {
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * double(k) / double(n);
            twoCos[std::size_t(k)] = Real(2 * std::cos(angle));
            oneMinusRoot[std::size_t(k)] = Complex(Real(1 - std::cos(angle)), Real(-std::sin(angle)));
        }
    }
};

// The smooth component of one lane at a time, in Real precision: the buffers and plans
// for a picture's size, made once for all its lanes.
template <class Real>
class SmoothPart {
public:
    using Complex = std::complex<Real>;
    static_assert(sizeof(Complex) == sizeof(typename Fftw<Real>::Complex));

    SmoothPart(int rows, int columns)
        // The r2c transforms keep r = 0..N/2 and q = 0..M/2.
        : rows_(rows), columns_(columns), halfColumns_(columns / 2 + 1), halfRows_(rows / 2 + 1),
          // The inverse transform works in place: row y of s is the first N reals of the
          // spectrum's row y (of N/2 + 1 complex numbers).
          spectrum_(allocate<Real, Complex>(std::size_t(rows) * std::size_t(halfColumns_))),
          columnJumps_(allocate<Real, Real>(std::size_t(columns))),
          columnSpectrum_(allocate<Real, Complex>(std::size_t(halfColumns_))),
          rowJumps_(allocate<Real, Real>(std::size_t(rows))),
          rowSpectrum_(allocate<Real, Complex>(std::size_t(halfRows_))),
          across_(makePlan<Real>([&] { return Fftw<Real>::across(columns, columnJumps_.get(), asFftw(columnSpectrum_.get())); })),
          down_(makePlan<Real>([&] { return Fftw<Real>::across(rows, rowJumps_.get(), asFftw(rowSpectrum_.get())); })),
          inverse_(makePlan<Real>([&] { return Fftw<Real>::inverse(rows, columns, asFftw(spectrum_.get()), smooth()); })),
          q_(rows), r_(columns),
          // The inverse transform is not normalised: S / (M N) comes back as s.
          scale_(Real(1.0 / (double(rows) * double(columns))))
    {
    }

    // s of the lane whose value at (x, y) is value(x, y), a double that Real holds
    // closely; row y of the result starts at row(y).
    template <class Value>
    void compute(Value value)
    {
        // a(x) = u(M-1, x) - u(0, x), b(y) = u(y, N-1) - u(y, 0): the jumps across the wrap.
        for (int x = 0; x < columns_; ++x)
            columnJumps_[std::size_t(x)] = Real(value(x, rows_ - 1) - value(x, 0));
        for (int y = 0; y < rows_; ++y)
            rowJumps_[std::size_t(y)] = Real(value(columns_ - 1, y) - value(0, y));
        Fftw<Real>::execute(across_.get());
        Fftw<Real>::execute(down_.get());
        for (int qi = 0; qi < rows_; ++qi) {
            // B(q) of a real line: the conjugate of B(M - q) above M/2.
            const Complex b = qi < halfRows_ ? rowSpectrum_[std::size_t(qi)] : std::conj(rowSpectrum_[std::size_t(rows_ - qi)]);
            const Complex rowTerm = q_.oneMinusRoot[std::size_t(qi)];
            const Real twoCosQ = q_.twoCos[std::size_t(qi)] - Real(4);
            Complex* out = spectrum_.get() + std::size_t(qi) * std::size_t(halfColumns_);
            // Written out in reals: std::complex's product guards against infinities
            // with a library call per sample.
            for (int ri = 0; ri < halfColumns_; ++ri) {
                const Complex a = columnSpectrum_[std::size_t(ri)], columnTerm = r_.oneMinusRoot[std::size_t(ri)];
                const Real re = (a.real() * rowTerm.real() - a.imag() * rowTerm.imag()) +
                                (b.real() * columnTerm.real() - b.imag() * columnTerm.imag());
                const Real im = (a.real() * rowTerm.imag() + a.imag() * rowTerm.real()) +
                                (b.real() * columnTerm.imag() + b.imag() * columnTerm.real());
                const Real factor = scale_ / (twoCosQ + r_.twoCos[std::size_t(ri)]);
                out[ri] = Complex(re * factor, im * factor);
            }
        }
        spectrum_[0] = Complex(0, 0);
        Fftw<Real>::execute(inverse_.get());
    }

    const Real* row(int y) const { return smooth() + std::size_t(y) * std::size_t(halfColumns_) * 2; }

private:
    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }
    Real* smooth() const { return reinterpret_cast<Real*>(spectrum_.get()); }

    int rows_, columns_, halfColumns_, halfRows_;
    FftwBlock<Real, Complex> spectrum_;
    FftwBlock<Real, Real> columnJumps_;
    FftwBlock<Real, Complex> columnSpectrum_;
    FftwBlock<Real, Real> rowJumps_;
    FftwBlock<Real, Complex> rowSpectrum_;
    Plan<Real> across_, down_, inverse_;
    Twiddles<Real> q_, r_;
    Real scale_;
};

// u - s rounded half to even (lrint, under the default rounding mode) and clamped.
template <class S, class Real>
long periodicSample(Real u, Real s)
{
    return std::clamp(std::lrint(u - s), 0L, long(S::kMax));
}

template <PixelLayout L>
void smoothLanes(PictureView picture)
{
    using S = Samples<L>;
    // Single precision holds 8-bit samples to within a level; 16-bit ones need double.
    using Real = std::conditional_t<S::facts.sampleBytes == 1, float, double>;
    const int rows = picture.height, columns = picture.width;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto at = [&](int x, int y) { return picture.row(y) + x * bytes; };
    SmoothPart<Real> part(rows, columns);

    if constexpr (!S::kAlpha) {
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return double(S::get(at(x, y), lane)); });
            for (int y = 0; y < rows; ++y) {
                const Real* s = part.row(y);
                for (int x = 0; x < columns; ++x)
                    S::put(at(x, y), lane, periodicSample<S>(Real(S::get(at(x, y), lane)), s[x]));
            }
        }
    } else {
        // Alpha first, kept aside until the colours have read the alpha they were
        // premultiplied by.
        const int alphaLane = S::facts.alpha;
        auto alpha = allocate<Real, typename S::Sample>(std::size_t(rows) * std::size_t(columns));
        const auto newAlpha = [&](int x, int y) -> auto& { return alpha[std::size_t(y) * std::size_t(columns) + std::size_t(x)]; };
        part.compute([&](int x, int y) { return double(S::get(at(x, y), alphaLane)); });
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                newAlpha(x, y) = typename S::Sample(periodicSample<S>(Real(S::get(at(x, y), alphaLane)), part.row(y)[x]));
        // The colour premultiplied by alpha, on the sample scale: c * a / max in double,
        // then Real (exactly c where a is the full value).
        const auto premultiplied = [&](int x, int y, int lane) {
            const std::uint8_t* pixel = at(x, y);
            return double(S::get(pixel, lane)) * double(S::get(pixel, alphaLane)) / double(S::kMax);
        };
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return premultiplied(x, y, lane); });
            for (int y = 0; y < rows; ++y) {
                const Real* s = part.row(y);
                for (int x = 0; x < columns; ++x) {
                    const long a = newAlpha(x, y);
                    if (a == 0)
                        continue; // invisible: its colour stays
                    const double p = double(Real(premultiplied(x, y, lane)) - s[x]);
                    S::put(at(x, y), lane, std::clamp(std::lrint(p * double(S::kMax) / double(a)), 0L, long(S::kMax)));
                }
            }
        }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                S::put(at(x, y), alphaLane, newAlpha(x, y));
    }
}

} // namespace

void SmoothTexture(PictureView picture)
{
    if (!picture.hasPixels())
        return;
    WithLayout(picture.layout, [&](auto samples) { smoothLanes<decltype(samples)::kLayout>(picture); });
}

} // namespace tess

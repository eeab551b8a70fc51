#include "engine/smooth_texture.h"

#include "common/usable_cores.h"
#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <numbers>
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
    static Plan across(int n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    // `count` backward transforms of n complex numbers in place, `stride` apart within
    // one and 1 apart from one to the next (columns of a row-major array).
    static Plan columns(int n, int count, Complex* data, int stride)
    {
        return fftwf_plan_many_dft(1, &n, count, data, nullptr, stride, 1, data, nullptr, stride, 1, FFTW_BACKWARD,
                                  FFTW_ESTIMATE);
    }
    // `count` complex-to-real transforms of n points in place, rows of `stride` complex
    // numbers (2 * stride reals).
    static Plan rows(int n, int count, Complex* data, int stride)
    {
        return fftwf_plan_many_dft_c2r(1, &n, count, data, nullptr, 1, stride, reinterpret_cast<float*>(data), nullptr, 1,
                                      2 * stride, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftwf_execute(plan); }
    static void executeColumns(Plan plan, Complex* data) { fftwf_execute_dft(plan, data, data); }
    static void executeRows(Plan plan, Complex* data) { fftwf_execute_dft_c2r(plan, data, reinterpret_cast<float*>(data)); }
    static void destroy(Plan plan) { fftwf_destroy_plan(plan); }
};

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* malloc(std::size_t bytes) { return fftw_malloc(bytes); }
    static void free(void* block) { fftw_free(block); }
    static Plan across(int n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    // `count` backward transforms of n complex numbers in place, `stride` apart within
    // one and 1 apart from one to the next (columns of a row-major array).
    static Plan columns(int n, int count, Complex* data, int stride)
    {
        return fftw_plan_many_dft(1, &n, count, data, nullptr, stride, 1, data, nullptr, stride, 1, FFTW_BACKWARD,
                                  FFTW_ESTIMATE);
    }
    // `count` complex-to-real transforms of n points in place, rows of `stride` complex
    // numbers (2 * stride reals).
    static Plan rows(int n, int count, Complex* data, int stride)
    {
        return fftw_plan_many_dft_c2r(1, &n, count, data, nullptr, 1, stride, reinterpret_cast<double*>(data), nullptr, 1,
                                      2 * stride, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftw_execute(plan); }
    static void executeColumns(Plan plan, Complex* data) { fftw_execute_dft(plan, data, data); }
    static void executeRows(Plan plan, Complex* data) { fftw_execute_dft_c2r(plan, data, reinterpret_cast<double*>(data)); }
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
    Plan<Real> plan(make());
    if (!plan)
        throw EngineError::outOfMemory();
    return plan;
}

// Same bytes for any thread count: a pass of 1-D transforms over `lines` lines (rows or
// columns of the spectrum) in blocks of kBlockLines lines, the last block holding what
// is left, each block one single-threaded FFTW plan: one plan for all the full blocks
// and one for a shorter last block. A line's arithmetic is then fixed by the picture's
// size alone; the pool decides only which thread does a block and when, never how it
// is computed, and FFTW starts no thread of its own. FFTW_ESTIMATE plans from
// operation counts, never from timings, so the plan does not depend on the machine's
// speed either (it does depend on the SIMD FFTW finds: a processor without AVX may
// differ in the last bit). Blocks begin a multiple of 64 bytes apart, so every full
// block has the alignment its plan was made for, as new-array execution requires.
constexpr int kBlockLines = 16;

template <class Real>
class BlockedPass {
public:
    // make(first, count): the plan for lines first..first + count - 1.
    template <class Make>
    BlockedPass(int lines, Make make)
        : lines_(lines),
          full_(lines >= kBlockLines ? makePlan<Real>([&] { return make(0, kBlockLines); }) : nullptr),
          last_(lines % kBlockLines != 0 ? makePlan<Real>([&] { return make(lines - lines % kBlockLines, lines % kBlockLines); })
                                         : nullptr)
    {
    }

    // execute(plan, first) for every block, on the pool.
    template <class Execute>
    void run(LoopPool& pool, const Execute& execute) const
    {
        pool.run((lines_ + kBlockLines - 1) / kBlockLines, [&](int block) {
            const int first = block * kBlockLines;
            execute((lines_ - first < kBlockLines ? last_ : full_).get(), first);
        });
    }

private:
    int lines_;
    Plan<Real> full_, last_;
};

// row(y) for y = 0..rows-1 on the pool, in jobs of a few rows of `columns` samples
// each. Every row is computed alone, so how the rows are shared out changes no bit.
template <class Row>
void ForEachRow(LoopPool& pool, int rows, int columns, const Row& row)
{
    constexpr int kJobSamples = 1 << 15;
    const int perJob = std::max(1, kJobSamples / std::max(columns, 1));
    pool.run((rows + perJob - 1) / perJob, [&](int job) {
        for (int y = job * perJob, end = std::min(rows, y + perJob); y < end; ++y)
            row(y);
    });
}

// 4 sin^2(pi k / n) and 1 - e^{2 pi i k / n} for k = 0..n-1, computed in double.
// The denominator 2 cos(2 pi q / M) + 2 cos(2 pi r / N) - 4 is written as
// -(4 sin^2(pi q / M) + 4 sin^2(pi r / N)): a sum of two terms that are never negative
// cannot cancel, so it keeps the precision of its terms and is 0 only at q = r = 0.
// Formed from the cosines in single precision it rounds to 0 from a side of about
// 15,000 (2 cos(2 pi / M) becomes 2), and the inverse transform spreads the infinity.
template <class Real>
struct Twiddles {
    using Complex = std::complex<Real>;
    std::vector<Real> fourSinSquared;
    std::vector<Complex> oneMinusRoot;
    explicit Twiddles(int n) : fourSinSquared(std::size_t(n)), oneMinusRoot(std::size_t(n))
    {
        for (int k = 0; k < n; ++k) {
            const double half = std::numbers::pi * double(k) / double(n);
            const double angle = 2 * half;
            fourSinSquared[std::size_t(k)] = Real(4 * std::sin(half) * std::sin(half));
            // 1 - cos(angle) = 2 sin^2(angle / 2), without the cancellation near k = 0.
            oneMinusRoot[std::size_t(k)] = Complex(Real(2 * std::sin(half) * std::sin(half)), Real(-std::sin(angle)));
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

    SmoothPart(int rows, int columns, LoopPool& pool)
        // The r2c transforms keep r = 0..N/2 and q = 0..M/2.
        : pool_(pool), rows_(rows), columns_(columns), halfColumns_(columns / 2 + 1), halfRows_(rows / 2 + 1),
          // The inverse transform works in place: row y of s is the first N reals of the
          // spectrum's row y (of N/2 + 1 complex numbers).
          spectrum_(allocate<Real, Complex>(std::size_t(rows) * std::size_t(halfColumns_))),
          columnJumps_(allocate<Real, Real>(std::size_t(columns))),
          columnSpectrum_(allocate<Real, Complex>(std::size_t(halfColumns_))),
          rowJumps_(allocate<Real, Real>(std::size_t(rows))),
          rowSpectrum_(allocate<Real, Complex>(std::size_t(halfRows_))),
          across_(makePlan<Real>([&] { return Fftw<Real>::across(columns, columnJumps_.get(), asFftw(columnSpectrum_.get())); })),
          down_(makePlan<Real>([&] { return Fftw<Real>::across(rows, rowJumps_.get(), asFftw(rowSpectrum_.get())); })),
          // The inverse 2-D transform in FFTW's own order: the columns (M points,
          // complex), then the rows (N points, complex to real).
          columnPass_(halfColumns_,
                      [&](int first, int count) {
                          return Fftw<Real>::columns(rows, count, asFftw(spectrum_.get() + first), halfColumns_);
                      }),
          rowPass_(rows,
                   [&](int first, int count) {
                       return Fftw<Real>::rows(columns, count, asFftw(line(first)), halfColumns_);
                   }),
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
        ForEachRow(pool_, rows_, halfColumns_, [&](int qi) {
            // B(q) of a real line: the conjugate of B(M - q) above M/2.
            const Complex b = qi < halfRows_ ? rowSpectrum_[std::size_t(qi)] : std::conj(rowSpectrum_[std::size_t(rows_ - qi)]);
            const Complex rowTerm = q_.oneMinusRoot[std::size_t(qi)];
            const Real fourSinSquaredQ = q_.fourSinSquared[std::size_t(qi)];
            Complex* out = line(qi);
            // Locals, not members: the stores could alias those.
            const Complex* columnSpectrum = columnSpectrum_.get();
            const Complex* columnTerms = r_.oneMinusRoot.data();
            const Real* fourSinSquaredR = r_.fourSinSquared.data();
            const Real scale = scale_;
            // Written out in reals: std::complex's product guards against infinities
            // with a library call per sample.
            for (int ri = 0, n = halfColumns_; ri < n; ++ri) {
                const Complex a = columnSpectrum[ri], columnTerm = columnTerms[ri];
                const Real re = (a.real() * rowTerm.real() - a.imag() * rowTerm.imag()) +
                                (b.real() * columnTerm.real() - b.imag() * columnTerm.imag());
                const Real im = (a.real() * rowTerm.imag() + a.imag() * rowTerm.real()) +
                                (b.real() * columnTerm.imag() + b.imag() * columnTerm.real());
                const Real factor = -scale / (fourSinSquaredQ + fourSinSquaredR[ri]);
                out[ri] = Complex(re * factor, im * factor);
            }
        });
        spectrum_[0] = Complex(0, 0);
        columnPass_.run(pool_, [&](typename Fftw<Real>::Plan plan, int first) {
            Fftw<Real>::executeColumns(plan, asFftw(spectrum_.get() + first));
        });
        rowPass_.run(pool_, [&](typename Fftw<Real>::Plan plan, int first) { Fftw<Real>::executeRows(plan, asFftw(line(first))); });
    }

    const Real* row(int y) const { return smooth() + std::size_t(y) * std::size_t(halfColumns_) * 2; }

private:
    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }
    Real* smooth() const { return reinterpret_cast<Real*>(spectrum_.get()); }
    Complex* line(int y) const { return spectrum_.get() + std::size_t(y) * std::size_t(halfColumns_); }

    LoopPool& pool_;
    int rows_, columns_, halfColumns_, halfRows_;
    FftwBlock<Real, Complex> spectrum_;
    FftwBlock<Real, Real> columnJumps_;
    FftwBlock<Real, Complex> columnSpectrum_;
    FftwBlock<Real, Real> rowJumps_;
    FftwBlock<Real, Complex> rowSpectrum_;
    Plan<Real> across_, down_;
    BlockedPass<Real> columnPass_, rowPass_;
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
void smoothLanes(PictureView picture, int threads)
{
    using S = Samples<L>;
    // Single precision holds 8-bit samples to within a level; 16-bit ones need double.
    using Real = std::conditional_t<S::facts.type == SampleType::Unsigned8, float, double>;
    const int rows = picture.height, columns = picture.width;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto at = [&](int x, int y) { return picture.row(y) + x * bytes; };
    LoopPool pool(ThreadsFor(threads));
    SmoothPart<Real> part(rows, columns, pool);

    if constexpr (!S::kAlpha) {
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return double(S::get(at(x, y), lane)); });
            ForEachRow(pool, rows, columns, [&](int y) {
                // Locals, not the captures: the byte stores could alias those.
                std::uint8_t* pixel = picture.row(y);
                const Real* s = part.row(y);
                for (int x = 0, l = lane, n = columns; x < n; ++x, pixel += bytes)
                    S::put(pixel, l, periodicSample<S>(Real(S::get(pixel, l)), s[x]));
            });
        }
    } else {
        // Alpha first, kept aside until the colours have read the alpha they were
        // premultiplied by.
        constexpr int alphaLane = S::facts.alpha;
        auto alpha = allocate<Real, typename S::Sample>(std::size_t(rows) * std::size_t(columns));
        const auto newAlpha = [&](int x, int y) -> auto& { return alpha[std::size_t(y) * std::size_t(columns) + std::size_t(x)]; };
        part.compute([&](int x, int y) { return double(S::get(at(x, y), alphaLane)); });
        ForEachRow(pool, rows, columns, [&](int y) {
            const std::uint8_t* pixel = picture.row(y);
            const Real* s = part.row(y);
            typename S::Sample* kept = &newAlpha(0, y);
            for (int x = 0, n = columns; x < n; ++x, pixel += bytes)
                kept[x] = typename S::Sample(periodicSample<S>(Real(S::get(pixel, alphaLane)), s[x]));
        });
        // The colour premultiplied by alpha, on the sample scale: c * a / max in double,
        // then Real (exactly c where a is the full value).
        const auto premultipliedAt = [](const std::uint8_t* pixel, int lane) {
            return double(S::get(pixel, lane)) * double(S::get(pixel, alphaLane)) / double(S::kMax);
        };
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return premultipliedAt(at(x, y), lane); });
            ForEachRow(pool, rows, columns, [&](int y) {
                std::uint8_t* pixel = picture.row(y);
                const Real* s = part.row(y);
                const typename S::Sample* kept = &newAlpha(0, y);
                for (int x = 0, l = lane, n = columns; x < n; ++x, pixel += bytes) {
                    const long a = kept[x];
                    if (a == 0)
                        continue; // invisible: its colour stays
                    const double p = double(Real(premultipliedAt(pixel, l)) - s[x]);
                    S::put(pixel, l, std::clamp(std::lrint(p * double(S::kMax) / double(a)), 0L, long(S::kMax)));
                }
            });
        }
        ForEachRow(pool, rows, columns, [&](int y) {
            std::uint8_t* pixel = picture.row(y);
            const typename S::Sample* kept = &newAlpha(0, y);
            for (int x = 0, n = columns; x < n; ++x, pixel += bytes)
                S::put(pixel, alphaLane, kept[x]);
        });
    }
}

} // namespace

void SmoothTexture(PictureView picture, int threads)
{
    if (!picture.hasPixels())
        return;
    OutOfMemoryAsError([&] {
        WithLayout(picture.layout, [&](auto samples) { smoothLanes<decltype(samples)::kLayout>(picture, threads); });
    });
}

} // namespace tess

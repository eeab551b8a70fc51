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
    // `count` complex-to-real transforms of n points in place, rows of `stride` complex
    // numbers (2 * stride reals).
    static Plan rows(int n, int count, Complex* data, int stride)
    {
        return fftwf_plan_many_dft_c2r(1, &n, count, data, nullptr, 1, stride, reinterpret_cast<float*>(data), nullptr, 1,
                                      2 * stride, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftwf_execute(plan); }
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
    // `count` complex-to-real transforms of n points in place, rows of `stride` complex
    // numbers (2 * stride reals).
    static Plan rows(int n, int count, Complex* data, int stride)
    {
        return fftw_plan_many_dft_c2r(1, &n, count, data, nullptr, 1, stride, reinterpret_cast<double*>(data), nullptr, 1,
                                      2 * stride, FFTW_ESTIMATE);
    }
    static void execute(Plan plan) { fftw_execute(plan); }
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

// Same bytes for any thread count: a pass of 1-D transforms over `lines` lines in
// blocks of kBlockLines lines, the last block holding what is left, each block one
// single-threaded FFTW plan: one plan for all the full blocks and one for a shorter
// last block. A line's arithmetic is then fixed by the picture's size alone; the pool
// decides only which thread does a block and when, never how it is computed, and FFTW
// starts no thread of its own. FFTW_ESTIMATE plans from operation counts, never from
// timings, so the plan does not depend on the machine's speed either (it does depend
// on the SIMD FFTW finds: a processor without AVX may differ in the last bit). Blocks
// begin a multiple of 64 bytes apart, so every full block has the alignment its plan
// was made for, as new-array execution requires.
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

// job(first, end) for the items first..end-1 of `count`, on the pool, in jobs of about
// kJobItems items of `size` work each. Every item is computed alone, so how they are
// shared out changes no bit.
template <class Job>
void ForEachRange(LoopPool& pool, int count, int size, const Job& job)
{
    constexpr int kJobItems = 1 << 15;
    const int perJob = std::max(1, kJobItems / std::max(size, 1));
    pool.run((count + perJob - 1) / perJob, [&](int index) {
        const int first = index * perJob;
        job(first, std::min(count, first + perJob));
    });
}

// row(y) for y = 0..rows-1 on the pool, a few rows of `columns` samples a job.
template <class Row>
void ForEachRow(LoopPool& pool, int rows, int columns, const Row& row)
{
    ForEachRange(pool, rows, columns, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            row(y);
    });
}

// ---- The smooth component without a 2-D transform.
//
// s is the sum of two parts, one for each pair of opposite edges. The top-bottom part
// comes from the jumps a(x) alone: its transform along the rows, for each frequency r
// of a's transform A(r), is a 1-D problem down the columns,
//   z(y + 1) + z(y - 1) - (4 - 2 cos(2 pi r / N)) z(y) = A(r) (d(y, 0) - d(y, M-1)),
// periodic in y, whose solution is A(r) f_r(y) with, for t = 2 asinh(sin(pi r / N))
// (so that cosh t = 2 - cos(2 pi r / N)) and y <= (M-1)/2,
//   f_r(y) = e^{-t y} expm1(t (2y - M + 1)) / (-(e^t + 1) expm1(-t M)),
// f_r(M-1-y) = -f_r(y), and f_0(y) = (y - (M-1)/2) / M (r = 0: a line through the
// mean 0, which S(0, 0) = 0 asks). Row y of the part is then one inverse 1-D
// transform of A(r) f_r(y) / N. The left-right part is the same with rows and columns
// exchanged, from the jumps b(y). Writing the two out so is the 2-D formula summed
// over one of its axes, exactly.
//
// f_r(y) falls as e^{-t d}, d the distance to the nearer edge, and t grows with r: at
// a distance only slow frequencies are left, and they change slowly in both
// directions. So each part is computed exactly on the kExactBand lines nearest to
// each of its edges and on every kGridStep-th line between them, and in between those
// it is interpolated across the lines by Lagrange's cubic through the four grid lines
// around. The lines the cubic reads lie at least kExactBand - kGridStep from the
// edges, where a frequency left is damped by e^{-t (kExactBand - kGridStep)} while the
// cubic's error grows as (t kGridStep)^4: the error stays below 1e-4 of the jumps'
// size at every frequency (a 16-bit picture of noise against the 2-D formula in double
// shows no sample off by more than its rounding). A side of at most
// 2 kExactBand + 4 kGridStep is computed exactly on every line.
constexpr int kExactBand = 64;
constexpr int kGridStep = 8;

// Which of the m lines along a side are computed, and each one's place among them.
class LineSampling {
public:
    explicit LineSampling(int m) : interpolates_(m > 2 * kExactBand + 4 * kGridStep), index_(std::size_t(m), -1)
    {
        for (int p = 0; p < m; ++p)
            if (!interpolates_ || p < kExactBand || p >= m - kExactBand || p % kGridStep == 0) {
                index_[std::size_t(p)] = int(positions_.size());
                positions_.push_back(p);
            }
    }
    const std::vector<int>& positions() const { return positions_; }
    bool interpolates() const { return interpolates_; }
    // The computed line at p, or -1 where p is interpolated (kExactBand <= p < m -
    // kExactBand, off the grid): from grid lines kGridStep (p / kGridStep - 1 .. + 2).
    int line(int p) const { return index_[std::size_t(p)]; }

private:
    bool interpolates_;
    std::vector<int> index_;
    std::vector<int> positions_;
};

// Lagrange's cubic through the grid lines -1, 0, 1, 2 at o / kGridStep past line 0.
template <class Real>
struct CubicWeights {
    Real w[kGridStep][4];
    CubicWeights()
    {
        for (int o = 0; o < kGridStep; ++o) {
            const double t = double(o) / kGridStep;
            w[o][0] = Real(-t * (t - 1) * (t - 2) / 6);
            w[o][1] = Real((t + 1) * (t - 1) * (t - 2) / 2);
            w[o][2] = Real(-(t + 1) * t * (t - 2) / 2);
            w[o][3] = Real((t + 1) * t * (t - 1) / 6);
        }
    }
};

// One of the two parts: the jumps' transform J(k), k = 0..n/2, in; out, on each
// computed line at position p of m, the n samples of the inverse transform of
// J(k) f_k(p) / n.
template <class Real>
class EdgePart {
public:
    using Complex = std::complex<Real>;

    EdgePart(int n, int m, LoopPool& pool)
        : pool_(pool), sampling_(m), n_(n), half_(n / 2 + 1), lines_(int(sampling_.positions().size())),
          factors_(allocate<Real, Real>(std::size_t(lines_) * std::size_t(half_))),
          data_(allocate<Real, Complex>(std::size_t(lines_) * std::size_t(half_))),
          pass_(lines_, [&](int first, int count) { return Fftw<Real>::rows(n, count, asFftw(spectrum(first)), half_); })
    {
        const std::vector<int>& positions = sampling_.positions();
        ForEachRange(pool_, half_, lines_, [&](int first, int end) {
            for (int k = first; k < end; ++k)
                fillFactors(k, m, positions);
        });
    }

    void compute(const Complex* jumps)
    {
        ForEachRange(pool_, lines_, half_, [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                Complex* out = spectrum(i);
                const Real* f = factors_.get() + std::size_t(i) * std::size_t(half_);
                for (int k = 0, n = half_; k < n; ++k)
                    out[k] = Complex(jumps[k].real() * f[k], jumps[k].imag() * f[k]);
            }
        });
        pass_.run(pool_, [&](typename Fftw<Real>::Plan plan, int first) {
            Fftw<Real>::executeRows(plan, asFftw(spectrum(first)));
        });
    }

    const LineSampling& sampling() const { return sampling_; }
    // The n samples of computed line i.
    const Real* line(int i) const { return reinterpret_cast<const Real*>(spectrum(i)); }

private:
    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }
    Complex* spectrum(int i) const { return data_.get() + std::size_t(i) * std::size_t(half_); }

    // f_k(p) / n on every computed line, in double, then Real. Along each half the
    // powers of e^{-t} come by products from one line to the next (steps of at most
    // kGridStep); past e^{-t d} < 1e-20 both of f's terms are below that and f is 0.
    void fillFactors(int k, int m, const std::vector<int>& positions)
    {
        const auto put = [&](std::size_t i, double value) { factors_[i * std::size_t(half_) + std::size_t(k)] = Real(value / n_); };
        const double middle = double(m - 1) / 2;
        if (k == 0) {
            for (std::size_t i = 0; i < positions.size(); ++i)
                put(i, (double(positions[i]) - middle) / m);
            return;
        }
        const double t = 2 * std::asinh(std::sin(std::numbers::pi * double(k) / double(n_)));
        const double denominator = -(std::exp(t) + 1) * std::expm1(-t * m);
        double fall[kGridStep + 1], rise[kGridStep + 1]; // e^{-t s}, e^{2 t s}
        for (int step = 0; step <= kGridStep; ++step) {
            fall[step] = std::exp(-t * step);
            rise[step] = std::exp(2 * t * step);
        }
        // From one end towards the middle: d = 0, 1, ... up to (m - 1) / 2, f's sign
        // + from the first end, - from the other.
        const auto half = [&](auto next, std::size_t count, double sign) {
            double decay = 1, far = std::exp(-t * (m - 1)); // e^{-t d}, e^{t (2d - m + 1)}
            int d = 0;
            for (std::size_t j = 0; j < count; ++j) {
                const auto [i, at] = next(j);
                if (at > middle)
                    break;
                const int step = at - d;
                decay *= fall[step];
                far *= rise[step];
                d = at;
                if (decay < 1e-20) {
                    for (std::size_t rest = j; rest < count && next(rest).second <= middle; ++rest)
                        put(next(rest).first, 0);
                    return;
                }
                put(i, sign * decay * (far - 1) / denominator);
            }
        };
        const std::size_t count = positions.size();
        half([&](std::size_t j) { return std::pair{j, double(positions[j])}; }, count, 1.0);
        // The second half: d = m - 1 - p, lines from the last one back; the middle line
        // of an odd side (f = 0 there) was written by the first.
        half([&](std::size_t j) {
            const std::size_t i = count - 1 - j;
            const double d = double(m - 1 - positions[i]);
            return std::pair{i, d < middle ? d : middle + 1};
        }, count, -1.0);
    }

    LoopPool& pool_;
    LineSampling sampling_;
    int n_, half_, lines_;
    FftwBlock<Real, Real> factors_;
    FftwBlock<Real, Complex> data_;
    BlockedPass<Real> pass_;
};

// The smooth component of one lane at a time, in Real precision: the buffers, plans
// and factors for a picture's size, made once for all its lanes.
template <class Real>
class SmoothPart {
public:
    using Complex = std::complex<Real>;
    static_assert(sizeof(Complex) == sizeof(typename Fftw<Real>::Complex));

    SmoothPart(int rows, int columns, LoopPool& pool)
        // The r2c transforms keep r = 0..N/2 and q = 0..M/2.
        : rows_(rows), columns_(columns),
          columnJumps_(allocate<Real, Real>(std::size_t(columns))),
          columnSpectrum_(allocate<Real, Complex>(std::size_t(columns / 2 + 1))),
          rowJumps_(allocate<Real, Real>(std::size_t(rows))),
          rowSpectrum_(allocate<Real, Complex>(std::size_t(rows / 2 + 1))),
          across_(makePlan<Real>([&] { return Fftw<Real>::across(columns, columnJumps_.get(), asFftw(columnSpectrum_.get())); })),
          down_(makePlan<Real>([&] { return Fftw<Real>::across(rows, rowJumps_.get(), asFftw(rowSpectrum_.get())); })),
          topBottom_(columns, rows, pool), leftRight_(rows, columns, pool)
    {
    }

    // s of the lane whose value at (x, y) is value(x, y), a double that Real holds
    // closely; then row(y, ...) gives its rows.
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
        topBottom_.compute(columnSpectrum_.get());
        leftRight_.compute(rowSpectrum_.get());
    }

    // Row y of s into out[0..N-1]; scratch holds N more samples.
    void row(int y, Real* out, Real* scratch) const
    {
        const int n = columns_;
        // The top-bottom part: its line at y, or the cubic across the grid lines around.
        const LineSampling& down = topBottom_.sampling();
        if (const int i = down.line(y); i >= 0) {
            std::copy_n(topBottom_.line(i), n, out);
        } else {
            const int g = y / kGridStep;
            const Real* w = weights_.w[y % kGridStep];
            const Real *l0 = topBottom_.line(down.line((g - 1) * kGridStep)), *l1 = topBottom_.line(down.line(g * kGridStep)),
                       *l2 = topBottom_.line(down.line((g + 1) * kGridStep)),
                       *l3 = topBottom_.line(down.line((g + 2) * kGridStep));
            const Real w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
            for (int x = 0; x < n; ++x)
                out[x] = ((w0 * l0[x] + w1 * l1[x]) + w2 * l2[x]) + w3 * l3[x];
        }
        // The left-right part: sample y of each computed column, then the cubic along
        // the row between the grid columns.
        const LineSampling& across = leftRight_.sampling();
        const std::vector<int>& computed = across.positions();
        for (std::size_t i = 0; i < computed.size(); ++i)
            scratch[computed[i]] = leftRight_.line(int(i))[y];
        if (across.interpolates()) {
            // Cell by cell of kGridStep columns between the exact bands, the last cell
            // perhaps short. At a grid column the weights are 0, 1, 0, 0, which give its
            // own value exactly.
            for (int first = kExactBand; first < n - kExactBand; first += kGridStep) {
                const Real* at = scratch + first - kGridStep;
                const Real a0 = at[0], a1 = at[kGridStep], a2 = at[2 * kGridStep], a3 = at[3 * kGridStep];
                Real cell[kGridStep];
                for (int o = 0; o < kGridStep; ++o) {
                    const Real* w = weights_.w[o];
                    cell[o] = ((w[0] * a0 + w[1] * a1) + w[2] * a2) + w[3] * a3;
                }
                std::copy_n(cell, std::min(kGridStep, n - kExactBand - first), scratch + first);
            }
        }
        for (int x = 0; x < n; ++x)
            out[x] += scratch[x];
    }

private:
    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }

    int rows_, columns_;
    FftwBlock<Real, Real> columnJumps_;
    FftwBlock<Real, Complex> columnSpectrum_;
    FftwBlock<Real, Real> rowJumps_;
    FftwBlock<Real, Complex> rowSpectrum_;
    Plan<Real> across_, down_;
    EdgePart<Real> topBottom_, leftRight_;
    CubicWeights<Real> weights_;
};

// row(y, s) for every row on the pool, s the row of the smooth component.
template <class Real, class Row>
void ForEachSmoothRow(LoopPool& pool, const SmoothPart<Real>& part, int rows, int columns, const Row& row)
{
    ForEachRange(pool, rows, columns, [&](int first, int end) {
        std::vector<Real> s(2 * std::size_t(columns));
        for (int y = first; y < end; ++y) {
            part.row(y, s.data(), s.data() + columns);
            row(y, static_cast<const Real*>(s.data()));
        }
    });
}

// u - s rounded half to even and clamped. The rounding is the sum with 1.5 times the
// power of two at which Real's last bit is 1, less it again: in the default rounding
// mode that is rint for any value whose size is below a quarter of that power, which
// the clamp to -1..max+1 first ensures; it keeps the loop in vectors where a call to
// lrint would not. (A NaN is clamped to -1, and so to 0.)
template <class S, class Real>
int periodicSample(Real u, Real s)
{
    constexpr Real kRounder = sizeof(Real) == 4 ? Real(12582912.0f) : Real(6755399441055744.0);
    const Real v = std::max(Real(-1), std::min(u - s, Real(S::kMax + 1)));
    return std::clamp(int((v + kRounder) - kRounder), 0, S::kMax);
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
                ForEachSmoothRow(pool, part, rows, columns, [&](int y, const Real* s) {
                // Locals, not the captures: the byte stores could alias those.
                std::uint8_t* pixel = picture.row(y);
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
        ForEachSmoothRow(pool, part, rows, columns, [&](int y, const Real* s) {
            const std::uint8_t* pixel = picture.row(y);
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
            ForEachSmoothRow(pool, part, rows, columns, [&](int y, const Real* s) {
                std::uint8_t* pixel = picture.row(y);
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

#include "engine/smooth_texture.h"

#include "common/usable_cores.h"
#include "engine/engine_error.h"
#include "engine/fftw_planner.h"
#include "engine/loop_pool.h"
#include "engine/picture_blocks.h"
#include "engine/pixel_samples.h"
#include "engine/sample_loops.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cstring>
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
std::mutex& plannerLock() { return FftwPlannerLock(); }

// Transform arrays are picture blocks: aligned for FFTW's vectors (64 bytes), and the
// large ones on huge pages, so that their first touch costs a fault per 2 MiB.
struct BlockFree {
    void operator()(void* block) const { FreePictureBlock(block); }
};
template <class T>
using TransformBlock = std::unique_ptr<T[], BlockFree>;

template <class T>
TransformBlock<T> allocate(std::size_t count)
{
    TransformBlock<T> block(static_cast<T*>(AllocatePictureBlock(count * sizeof(T))));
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
            if (RunGoesOn()) // a stopped run leaves the rest
                execute((lines_ - first < kBlockLines ? last_ : full_).get(), first);
        });
    }

private:
    int lines_;
    Plan<Real> full_, last_;
};

// job(first, end) for the items first..end-1 of `count`, on the pool, in jobs of about
// kJobItems items of `size` work each. Every item is computed alone, so how they are
// shared out changes no bit. A stopped run (RunGoesOn) leaves the jobs not yet begun.
template <class Job>
void ForEachRange(LoopPool& pool, int count, int size, const Job& job)
{
    constexpr int kJobItems = 1 << 15;
    const int perJob = std::max(1, kJobItems / std::max(size, 1));
    pool.run((count + perJob - 1) / perJob, [&](int index) {
        const int first = index * perJob;
        if (RunGoesOn())
            job(first, std::min(count, first + perJob));
    });
}

// row(y) for y = 0..rows-1 on the pool, a few rows of `columns` samples a job.
template <class Row>
void ForEachRow(LoopPool& pool, int rows, int columns, const Row& row)
{
    ForEachRange(pool, rows, columns, [&](int first, int end) {
        for (int y = first; y < end && RunGoesOn(); ++y)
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
// cubic's error grows as (t kGridStep)^4: the error stays below 2e-4 of the jumps'
// size at any one frequency. On a 16-bit picture of noise against the 2-D formula in
// double, 0.2 % of the samples round to the next level, none further (with 64 and 8,
// 0.06 %, for a fifth more time; with 128 and 32, 1.4 %, for little less). A side of
// at most 2 kExactBand + 4 kGridStep is computed exactly on every line.
constexpr int kExactBand = 96;
constexpr int kGridStep = 16;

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
    Real w[4][kGridStep]; // w[j][o]: grid line j - 1's weight at offset o
    CubicWeights()
    {
        for (int o = 0; o < kGridStep; ++o) {
            const double t = double(o) / kGridStep;
            w[0][o] = Real(-t * (t - 1) * (t - 2) / 6);
            w[1][o] = Real((t + 1) * (t - 1) * (t - 2) / 2);
            w[2][o] = Real(-(t + 1) * t * (t - 2) / 2);
            w[3][o] = Real((t + 1) * t * (t - 1) / 6);
        }
    }
};

// One of the two parts: the jumps' transform J(k), k = 0..n/2, in; out, on each
// computed line at position p of m, the n samples of the inverse transform of
// J(k) f_k(p) / n.
//
// f_k(p) is formed in double along each half of the side, from its end towards the
// middle at distance d = p or m - 1 - p: e^{-t d} and e^{t (2d - m + 1)} come by
// products from one computed line to the next (steps of at most kGridStep), so that
// a lane costs a few products a line and frequency; once e^{-t d} < 1e-20 both of f's
// terms are below that and f is 0 to the middle.
template <class Real>
class EdgePart {
public:
    using Complex = std::complex<Real>;

    EdgePart(int n, int m, LoopPool& pool)
        : pool_(pool), sampling_(m), m_(m), n_(n), half_(n / 2 + 1), lines_(int(sampling_.positions().size())),
          data_(allocate<Complex>(std::size_t(lines_) * std::size_t(half_))),
          pass_(lines_, [&](int first, int count) { return Fftw<Real>::rows(n, count, asFftw(spectrum(first)), half_); }),
          decays_(std::size_t(half_))
    {
        for (int k = 1; k < half_; ++k) {
            const double t = 2 * std::asinh(std::sin(std::numbers::pi * double(k) / double(n)));
            Decay& decay = decays_[std::size_t(k)];
            decay.scale = 1 / (-(std::exp(t) + 1) * std::expm1(-t * m) * n);
            decay.far = std::exp(-t * (m - 1));
            for (int step = 0; step <= kGridStep; ++step) {
                decay.fall[step] = std::exp(-t * step);
                decay.rise[step] = std::exp(2 * t * step);
            }
        }
        // Each half's lines in order from its end, with the step from the one before.
        const std::vector<int>& positions = sampling_.positions();
        const double middle = double(m - 1) / 2;
        for (int i = 0, d = 0; i < lines_ && positions[std::size_t(i)] <= middle; d = positions[std::size_t(i)], ++i)
            halves_[0].push_back({i, positions[std::size_t(i)] - d});
        for (int i = lines_ - 1, d = 0; i >= 0 && positions[std::size_t(i)] > middle; d = m - 1 - positions[std::size_t(i)], --i)
            halves_[1].push_back({i, m - 1 - positions[std::size_t(i)] - d});
    }

    void compute(const Complex* jumps)
    {
        ForEachRange(pool_, (half_ + kFrequencies - 1) / kFrequencies, lines_ * kFrequencies, [&](int first, int end) {
            for (int block = first; block < end; ++block)
                fillBlock(jumps, block * kFrequencies, std::min(half_, (block + 1) * kFrequencies));
        });
        pass_.run(pool_, [&](typename Fftw<Real>::Plan plan, int first) {
            Fftw<Real>::executeRows(plan, asFftw(spectrum(first)));
        });
    }

    const LineSampling& sampling() const { return sampling_; }
    // The n samples of computed line i.
    const Real* line(int i) const { return reinterpret_cast<const Real*>(spectrum(i)); }

private:
    static constexpr int kFrequencies = 16; // a block of frequencies, along all lines at once

    // What f_k needs besides the distance: 1 / (n times its denominator), e^{-t (m - 1)}
    // and e^{-t s}, e^{2 t s} for steps s = 0..kGridStep.
    struct Decay {
        double scale = 0, far = 0;
        double fall[kGridStep + 1] = {}, rise[kGridStep + 1] = {};
    };
    struct Step {
        int line, step;
    };

    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }
    Complex* spectrum(int i) const { return data_.get() + std::size_t(i) * std::size_t(half_); }

    // J(k) f_k(p) / n for k = first..end-1 on every line.
    void fillBlock(const Complex* jumps, int first, int end)
    {
        const auto put = [&](int line, int k, double f) {
            const Complex j = jumps[k];
            spectrum(line)[k] = Complex(Real(double(j.real()) * f), Real(double(j.imag()) * f));
        };
        int from = first;
        if (first == 0) {
            // k = 0: the line through the mean, (p - (m - 1) / 2) / m / n.
            const double middle = double(m_ - 1) / 2;
            for (int i = 0; i < lines_; ++i)
                put(i, 0, (double(sampling_.positions()[std::size_t(i)]) - middle) / m_ / n_);
            from = 1;
        }
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1 : -1;
            double decay[kFrequencies], far[kFrequencies];
            for (int k = from; k < end; ++k) {
                decay[k - first] = 1;
                far[k - first] = decays_[std::size_t(k)].far;
            }
            const std::vector<Step>& half = halves_[side];
            for (std::size_t j = 0; j < half.size(); ++j) {
                const Step& at = half[j];
                bool left = false;
                for (int k = from; k < end; ++k) {
                    const Decay& d = decays_[std::size_t(k)];
                    double& e = decay[k - first];
                    e *= d.fall[at.step];
                    far[k - first] *= d.rise[at.step];
                    if (e < 1e-20)
                        e = 0;
                    left = left || e != 0;
                    put(at.line, k, sign * e * (far[k - first] - 1) * d.scale);
                }
                if (!left) {
                    // Every frequency of the block has died out: 0 to the middle.
                    for (std::size_t rest = j + 1; rest < half.size(); ++rest)
                        std::fill(spectrum(half[rest].line) + from, spectrum(half[rest].line) + end, Complex(0, 0));
                    break;
                }
            }
        }
    }

    LoopPool& pool_;
    LineSampling sampling_;
    int m_, n_, half_, lines_;
    TransformBlock<Complex> data_;
    BlockedPass<Real> pass_;
    std::vector<Decay> decays_;
    std::vector<Step> halves_[2];
};

// The smooth component of one lane at a time, in Real precision: the buffers and
// plans for a picture's size, made once for all its lanes.
template <class Real>
class SmoothPart {
public:
    using Complex = std::complex<Real>;
    static_assert(sizeof(Complex) == sizeof(typename Fftw<Real>::Complex));

    SmoothPart(int rows, int columns, LoopPool& pool)
        // The r2c transforms keep r = 0..N/2 and q = 0..M/2.
        : rows_(rows), columns_(columns),
          columnJumps_(allocate<Real>(std::size_t(columns))),
          columnSpectrum_(allocate<Complex>(std::size_t(columns / 2 + 1))),
          rowJumps_(allocate<Real>(std::size_t(rows))),
          rowSpectrum_(allocate<Complex>(std::size_t(rows / 2 + 1))),
          across_(makePlan<Real>([&] { return Fftw<Real>::across(columns, columnJumps_.get(), asFftw(columnSpectrum_.get())); })),
          down_(makePlan<Real>([&] { return Fftw<Real>::across(rows, rowJumps_.get(), asFftw(rowSpectrum_.get())); })),
          topBottom_(columns, rows, pool), leftRight_(rows, columns, pool)
    {
    }

    // The bytes a part of this size holds, about: its two parts' computed lines.
    static std::uint64_t bytes(int rows, int columns)
    {
        const auto lines = [](int m) { return std::uint64_t(LineSampling(m).positions().size()); };
        return (lines(rows) * std::uint64_t(columns / 2 + 1) + lines(columns) * std::uint64_t(rows / 2 + 1)) *
               sizeof(Complex);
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
        // Without the mean jumps (frequency 0) no ramp spreads them over the tile.
        if (!spreadMeanJumps)
            columnSpectrum_[0] = rowSpectrum_[0] = Complex(0, 0);
        topBottom_.compute(columnSpectrum_.get());
        leftRight_.compute(rowSpectrum_.get());
    }

    bool spreadMeanJumps = true; // SmoothTexture's argument

    // Row y of s into out[0..N-1]; scratch holds N more samples.
    TESS_SAMPLE_LOOP void row(int y, Real* out, Real* scratch) const
    {
        const int n = columns_;
        // The left-right part into scratch: sample y of each computed column, and the
        // cubic along the row between the grid columns.
        const LineSampling& across = leftRight_.sampling();
        const std::vector<int>& computed = across.positions();
        if (!across.interpolates()) {
            for (int x = 0; x < n; ++x)
                scratch[x] = leftRight_.line(x)[y];
        } else {
            for (int x = 0; x < kExactBand; ++x) {
                scratch[x] = leftRight_.line(x)[y];
                scratch[n - 1 - x] = leftRight_.line(int(computed.size()) - 1 - x)[y];
            }
            // Cell by cell of kGridStep columns between the exact bands, the last cell
            // perhaps short, from the grid columns' lines. At a grid column the weights
            // are 0, 1, 0, 0, which give its own value exactly.
            const auto grid = [&](int x) { return leftRight_.line(across.line(x))[y]; };
            Real a0 = grid(kExactBand - kGridStep), a1 = grid(kExactBand), a2 = grid(kExactBand + kGridStep);
            const Real *w0 = weights_.w[0], *w1 = weights_.w[1], *w2 = weights_.w[2], *w3 = weights_.w[3];
            for (int first = kExactBand, end = n - kExactBand; first < end; first += kGridStep) {
                const Real a3 = grid(first + 2 * kGridStep);
                Real* to = scratch + first;
                for (int o = 0, count = std::min(kGridStep, end - first); o < count; ++o)
                    to[o] = ((w0[o] * a0 + w1[o] * a1) + w2[o] * a2) + w3[o] * a3;
                a0 = a1, a1 = a2, a2 = a3;
            }
        }
        // Then the top-bottom part, its line at y or the cubic across the grid lines
        // around, and the sum of the two.
        const LineSampling& down = topBottom_.sampling();
        if (const int i = down.line(y); i >= 0) {
            const Real* line = topBottom_.line(i);
            for (int x = 0; x < n; ++x)
                out[x] = line[x] + scratch[x];
        } else {
            const int g = y / kGridStep;
            const int o = y % kGridStep;
            const Real *l0 = topBottom_.line(down.line((g - 1) * kGridStep)), *l1 = topBottom_.line(down.line(g * kGridStep)),
                       *l2 = topBottom_.line(down.line((g + 1) * kGridStep)),
                       *l3 = topBottom_.line(down.line((g + 2) * kGridStep));
            const Real w0 = weights_.w[0][o], w1 = weights_.w[1][o], w2 = weights_.w[2][o], w3 = weights_.w[3][o];
            for (int x = 0; x < n; ++x)
                out[x] = (((w0 * l0[x] + w1 * l1[x]) + w2 * l2[x]) + w3 * l3[x]) + scratch[x];
        }
    }

private:
    static typename Fftw<Real>::Complex* asFftw(Complex* c) { return reinterpret_cast<typename Fftw<Real>::Complex*>(c); }

    int rows_, columns_;
    TransformBlock<Real> columnJumps_;
    TransformBlock<Complex> columnSpectrum_;
    TransformBlock<Real> rowJumps_;
    TransformBlock<Complex> rowSpectrum_;
    Plan<Real> across_, down_;
    EdgePart<Real> topBottom_, leftRight_;
    CubicWeights<Real> weights_;
};

// Room for a row of s and its scratch, one a thread, made before any pixel changes (a
// job may not throw): a job takes one for its rows and gives it back.
template <class Real>
class RowRooms {
public:
    RowRooms(int threads, int columns) : block_(allocate<Real>(std::size_t(threads) * 2 * std::size_t(columns)))
    {
        for (int i = 0; i < threads; ++i)
            free_.push_back(block_.get() + std::size_t(i) * 2 * std::size_t(columns));
    }
    Real* take()
    {
        const std::lock_guard lock(mutex_);
        Real* room = free_.back();
        free_.pop_back();
        return room;
    }
    void give(Real* room)
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(room);
    }

private:
    TransformBlock<Real> block_;
    std::vector<Real*> free_; // never more taken than the pool has threads, so never empty
    std::mutex mutex_;
};

// row(y, j, s) for every row y on the pool and each part j, s the row of part j's
// smooth component; a row's pixels are visited for all the parts at once, so the
// picture passes through memory once.
template <class Real, class Row>
void ForEachSmoothRow(LoopPool& pool, RowRooms<Real>& rooms, const std::vector<const SmoothPart<Real>*>& parts,
                      int rows, int columns, const Row& row)
{
    ForEachRange(pool, rows, columns * int(parts.size()), [&](int first, int end) {
        Real* s = rooms.take();
        for (int y = first; y < end && RunGoesOn(); ++y)
            for (std::size_t j = 0; j < parts.size(); ++j) {
                parts[j]->row(y, s, s + columns);
                row(y, int(j), static_cast<const Real*>(s));
            }
        rooms.give(s);
    });
}

// u - s rounded half to even and clamped. The rounding is the sum with 1.5 times the
// power of two at which Real's last bit is 1, less it again: in the default rounding
// mode that is rint for any value below a quarter of that power in size (2^21 for
// float), which u - s is by far: s, a sum of the jumps' parts, stays within a few
// times the largest jump. It keeps the loop in vectors where a call to lrint would
// not; so does the clamp on the whole number.
template <class S, class Real>
int periodicSample(Real u, Real s)
{
    static_assert(!S::kReal, "float samples are written as they are (floatSample)");
    constexpr Real kRounder = sizeof(Real) == 4 ? Real(12582912.0f) : Real(6755399441055744.0);
    const int rounded = int(((u - s) + kRounder) - kRounder);
    return std::min(std::max(rounded, 0), S::kMax);
}

// A float sample: u - s as it is, light beyond white kept; an alpha held to 0..1.
inline double floatSample(double u, double s) { return u - s; }
inline double floatAlpha(double u, double s) { return std::clamp(u - s, 0.0, 1.0); }

// The unsigned integer as wide as a pixel.
template <int Bytes>
using PixelWord = std::conditional_t<Bytes == 2, std::uint16_t, std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;

// u - s into lane `lane` of the row of `columns` pixels at `pixel`.
template <class S, class Real>
TESS_SAMPLE_LOOP void subtractFromLane(std::uint8_t* pixel, int lane, const Real* s, int columns)
{
    constexpr std::ptrdiff_t bytes = S::kPixelBytes;
    if constexpr (S::kReal) {
        for (int x = 0; x < columns; ++x, pixel += bytes)
            S::put(pixel, lane, floatSample(S::get(pixel, lane), double(s[x])));
    } else if constexpr (std::endian::native == std::endian::little) {
        // Whole pixels as one unsigned word, the lane a field of it: loads and stores of
        // whole words keep the loop in vectors.
        using Word = PixelWord<S::kPixelBytes>;
        const int shift = lane * 8 * int(sizeof(typename S::Sample));
        const Word field = Word(S::kMax) << shift;
        for (int x = 0; x < columns; ++x) {
            Word w;
            std::memcpy(&w, pixel + x * bytes, sizeof w);
            const Word v = Word(periodicSample<S>(Real((w & field) >> shift), s[x]));
            w = Word((w & ~field) | Word(v << shift));
            std::memcpy(pixel + x * bytes, &w, sizeof w);
        }
    } else {
        for (int x = 0; x < columns; ++x, pixel += bytes)
            S::put(pixel, lane, periodicSample<S>(Real(S::get(pixel, lane)), s[x]));
    }
}

template <PixelLayout L>
void smoothLanes(PictureView picture, int threads, bool spreadMeanJumps)
{
    using S = Samples<L>;
    // Single precision holds 8-bit samples to within a level; 16-bit and float ones need double.
    using Real = std::conditional_t<S::facts.type == SampleType::Unsigned8, float, double>;
    const int rows = picture.height, columns = picture.width;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto at = [&](int x, int y) { return picture.row(y) + x * bytes; };
    LoopPool pool(ThreadsFor(threads));
    RowRooms<Real> rooms(pool.threads(), columns);

    if constexpr (!S::kAlpha) {
        // Every colour lane's part at once where they fit the scratch the method table
        // counts (sizeof(Real) bytes a pixel), which pictures of more than a few
        // hundred pixels a side do; otherwise one lane after the other.
        const std::uint64_t pixels = std::uint64_t(rows) * std::uint64_t(columns);
        const int together =
            S::kColours * SmoothPart<Real>::bytes(rows, columns) <= sizeof(Real) * pixels ? S::kColours : 1;
        std::vector<std::unique_ptr<SmoothPart<Real>>> parts;
        std::vector<const SmoothPart<Real>*> shown;
        for (int j = 0; j < together; ++j) {
            parts.push_back(std::make_unique<SmoothPart<Real>>(rows, columns, pool));
            parts.back()->spreadMeanJumps = spreadMeanJumps;
            shown.push_back(parts.back().get());
        }
        for (int first = 0; first < S::kColours; first += together) {
            for (int j = 0; j < together; ++j) {
                const int lane = S::kColourLanes[first + j];
                parts[std::size_t(j)]->compute([&](int x, int y) { return double(S::get(at(x, y), lane)); });
            }
            ForEachSmoothRow(pool, rooms, shown, rows, columns, [&](int y, int j, const Real* s) {
                const int lane = S::kColourLanes[first + j];
                subtractFromLane<S>(picture.row(y), lane, s, columns);
            });
        }
    } else {
        // Alpha first, kept aside until the colours have read the alpha they were
        // premultiplied by.
        constexpr int alphaLane = S::facts.alpha;
        SmoothPart<Real> part(rows, columns, pool);
        part.spreadMeanJumps = spreadMeanJumps;
        const std::vector<const SmoothPart<Real>*> shown{&part};
        auto alpha = allocate<typename S::Sample>(std::size_t(rows) * std::size_t(columns));
        const auto newAlpha = [&](int x, int y) -> auto& { return alpha[std::size_t(y) * std::size_t(columns) + std::size_t(x)]; };
        part.compute([&](int x, int y) { return double(S::get(at(x, y), alphaLane)); });
        ForEachSmoothRow(pool, rooms, shown, rows, columns, [&](int y, int, const Real* s) {
            const std::uint8_t* pixel = picture.row(y);
            typename S::Sample* kept = &newAlpha(0, y);
            for (int x = 0, n = columns; x < n; ++x, pixel += bytes)
                if constexpr (S::kReal)
                    kept[x] = typename S::Sample(floatAlpha(S::get(pixel, alphaLane), double(s[x])));
                else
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
            ForEachSmoothRow(pool, rooms, shown, rows, columns, [&](int y, int, const Real* s) {
                std::uint8_t* pixel = picture.row(y);
                const typename S::Sample* kept = &newAlpha(0, y);
                for (int x = 0, l = lane, n = columns; x < n; ++x, pixel += bytes) {
                    const double a = kept[x];
                    if (a == 0)
                        continue; // invisible: its colour stays
                    const double p = double(Real(premultipliedAt(pixel, l)) - s[x]);
                    if constexpr (S::kReal)
                        S::put(pixel, l, p / a); // divided back, as it is
                    else
                        S::put(pixel, l, std::clamp(std::lrint(p * double(S::kMax) / a), 0L, long(S::kMax)));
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

void SmoothTexture(PictureView picture, int threads, bool spreadMeanJumps)
{
    if (!picture.hasPixels())
        return;
    OutOfMemoryAsError([&] {
        WithLayout(picture.layout, [&](auto samples) {
            smoothLanes<decltype(samples)::kLayout>(picture, threads, spreadMeanJumps);
        });
    });
}

} // namespace tess

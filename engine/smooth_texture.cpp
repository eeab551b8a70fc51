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

// The smooth component of one lane at a time: the buffers and plans for a picture's
// size, made once for all its lanes.
class SmoothPart {
public:
    SmoothPart(int rows, int columns)
        // The r2c transforms keep r = 0..N/2 and q = 0..M/2.
        : rows_(rows), columns_(columns), halfColumns_(columns / 2 + 1), halfRows_(rows / 2 + 1),
          // The inverse transform works in place: row y of s is the first N floats of the
          // spectrum's row y (of N/2 + 1 complex numbers).
          spectrum_(allocate<Complex>(std::size_t(rows) * std::size_t(halfColumns_))),
          columnJumps_(allocate<float>(std::size_t(columns))),
          columnSpectrum_(allocate<Complex>(std::size_t(halfColumns_))),
          rowJumps_(allocate<float>(std::size_t(rows))), rowSpectrum_(allocate<Complex>(std::size_t(halfRows_))),
          across_(makePlan([&] {
              return fftwf_plan_dft_r2c_1d(columns, columnJumps_.get(), asFftw(columnSpectrum_.get()), FFTW_ESTIMATE);
          })),
          down_(makePlan(
              [&] { return fftwf_plan_dft_r2c_1d(rows, rowJumps_.get(), asFftw(rowSpectrum_.get()), FFTW_ESTIMATE); })),
          inverse_(makePlan([&] {
              return fftwf_plan_dft_c2r_2d(rows, columns, asFftw(spectrum_.get()), smooth(), FFTW_ESTIMATE);
          })),
          q_(rows), r_(columns),
          // The inverse transform is not normalised: S / (M N) comes back as s.
          scale_(float(1.0 / (double(rows) * double(columns))))
    {
    }

    // s of the lane whose value at (x, y) is value(x, y), a double that float holds
    // closely; row y of the result starts at row(y).
    template <class Value>
    void compute(Value value)
    {
        // a(x) = u(M-1, x) - u(0, x), b(y) = u(y, N-1) - u(y, 0): the jumps across the wrap.
        for (int x = 0; x < columns_; ++x)
            columnJumps_[std::size_t(x)] = float(value(x, rows_ - 1) - value(x, 0));
        for (int y = 0; y < rows_; ++y)
            rowJumps_[std::size_t(y)] = float(value(columns_ - 1, y) - value(0, y));
        fftwf_execute(across_.get());
        fftwf_execute(down_.get());
        for (int qi = 0; qi < rows_; ++qi) {
            // B(q) of a real line: the conjugate of B(M - q) above M/2.
            const Complex b = qi < halfRows_ ? rowSpectrum_[std::size_t(qi)] : std::conj(rowSpectrum_[std::size_t(rows_ - qi)]);
            const Complex rowTerm = q_.oneMinusRoot[std::size_t(qi)];
            const float twoCosQ = q_.twoCos[std::size_t(qi)] - 4.0f;
            Complex* out = spectrum_.get() + std::size_t(qi) * std::size_t(halfColumns_);
            // Written out in reals: std::complex's product guards against infinities
            // with a library call per sample.
            for (int ri = 0; ri < halfColumns_; ++ri) {
                const Complex a = columnSpectrum_[std::size_t(ri)], columnTerm = r_.oneMinusRoot[std::size_t(ri)];
                const float re = (a.real() * rowTerm.real() - a.imag() * rowTerm.imag()) +
                                 (b.real() * columnTerm.real() - b.imag() * columnTerm.imag());
                const float im = (a.real() * rowTerm.imag() + a.imag() * rowTerm.real()) +
                                 (b.real() * columnTerm.imag() + b.imag() * columnTerm.real());
                const float factor = scale_ / (twoCosQ + r_.twoCos[std::size_t(ri)]);
                out[ri] = Complex(re * factor, im * factor);
            }
        }
        spectrum_[0] = Complex(0, 0);
        fftwf_execute(inverse_.get());
    }

    const float* row(int y) const { return smooth() + std::size_t(y) * std::size_t(halfColumns_) * 2; }

private:
    static fftwf_complex* asFftw(Complex* c) { return reinterpret_cast<fftwf_complex*>(c); }
    float* smooth() const { return reinterpret_cast<float*>(spectrum_.get()); }

    int rows_, columns_, halfColumns_, halfRows_;
    FftwBlock<Complex> spectrum_;
    FftwBlock<float> columnJumps_;
    FftwBlock<Complex> columnSpectrum_;
    FftwBlock<float> rowJumps_;
    FftwBlock<Complex> rowSpectrum_;
    Plan across_, down_, inverse_;
    Twiddles q_, r_;
    float scale_;
};

// u - s rounded half to even (lrint, under the default rounding mode) and clamped.
template <class S>
long periodicSample(float u, float s)
{
    return std::clamp(std::lrint(u - s), 0L, long(S::kMax));
}

template <PixelLayout L>
void smoothLanes(PictureView picture)
{
    using S = Samples<L>;
    const int rows = picture.height, columns = picture.width;
    const std::ptrdiff_t bytes = S::kPixelBytes;
    const auto at = [&](int x, int y) { return picture.row(y) + x * bytes; };
    SmoothPart part(rows, columns);

    if constexpr (!S::kAlpha) {
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return double(S::get(at(x, y), lane)); });
            for (int y = 0; y < rows; ++y) {
                const float* s = part.row(y);
                for (int x = 0; x < columns; ++x)
                    S::put(at(x, y), lane, periodicSample<S>(float(S::get(at(x, y), lane)), s[x]));
            }
        }
    } else {
        // Alpha first, kept aside until the colours have read the alpha they were
        // premultiplied by.
        const int alphaLane = S::facts.alpha;
        auto alpha = allocate<typename S::Sample>(std::size_t(rows) * std::size_t(columns));
        const auto newAlpha = [&](int x, int y) -> auto& { return alpha[std::size_t(y) * std::size_t(columns) + std::size_t(x)]; };
        part.compute([&](int x, int y) { return double(S::get(at(x, y), alphaLane)); });
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                newAlpha(x, y) = typename S::Sample(periodicSample<S>(float(S::get(at(x, y), alphaLane)), part.row(y)[x]));
        // The colour premultiplied by alpha, on the sample scale: c * a / max in double
        // (exactly c where a is the full value).
        const auto premultiplied = [&](int x, int y, int lane) {
            const std::uint8_t* pixel = at(x, y);
            return double(S::get(pixel, lane)) * double(S::get(pixel, alphaLane)) / double(S::kMax);
        };
        for (int i = 0; i < S::kColours; ++i) {
            const int lane = S::kColourLanes[i];
            part.compute([&](int x, int y) { return premultiplied(x, y, lane); });
            for (int y = 0; y < rows; ++y) {
                const float* s = part.row(y);
                for (int x = 0; x < columns; ++x) {
                    const long a = newAlpha(x, y);
                    if (a == 0)
                        continue; // invisible: its colour stays
                    const double p = double(float(premultiplied(x, y, lane)) - s[x]);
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

#include "engine/wrapped_blur.h"

#include "engine/engine_error.h"
#include "engine/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace tess {
namespace {

// G(f) / n for f = 0..n/2: the kernel's transform with the inverse transform's 1 / n.
std::vector<double> kernelSpectrum(int n, double sigma)
{
    const double spread = 2 * std::numbers::pi * std::numbers::pi * sigma * sigma;
    // Terms beyond |m| = 3 are below e^-44 of the first for any sigma the sum still
    // blurs (sigma > 0.5); smaller ones need more.
    const int terms = sigma >= 0.5 ? 3 : int(std::ceil(3 / std::max(sigma, 1e-3) / 2)) + 3;
    const auto sum = [&](double v) {
        double total = 0;
        for (int m = -terms; m <= terms; ++m)
            total += std::exp(-spread * (v - m) * (v - m));
        return total;
    };
    const double whole = sum(0);
    std::vector<double> spectrum(std::size_t(n / 2 + 1));
    for (int f = 0; f <= n / 2; ++f)
        spectrum[std::size_t(f)] = sum(double(f) / double(n)) / whole / double(n);
    return spectrum;
}

// Lines of a plane gathered a few at a time, so that a column is read and written
// in runs of neighbouring values.
constexpr int kBlockLines = 16;

} // namespace

// One axis: its length, the two plans of a line, the kernel's transform.
struct WrappedBlur::Axis {
    int n;
    std::vector<double> spectrum;
    FftwPlan forward, backward;

    Axis(int n, double sigma) : n(n), spectrum(kernelSpectrum(n, sigma))
    {
        // Made on arrays of their own, for lines anywhere (FFTW_UNALIGNED): a line is then
        // computed the same whatever its address, which thread's scratch or which row.
        std::vector<double> line(static_cast<std::size_t>(n));
        std::vector<std::complex<double>> half(static_cast<std::size_t>(n / 2 + 1));
        auto* complexHalf = reinterpret_cast<fftw_complex*>(half.data());
        const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
        forward = MakeFftwPlan([&] { return fftw_plan_dft_r2c_1d(n, line.data(), complexHalf, flags); });
        backward = MakeFftwPlan([&] { return fftw_plan_dft_c2r_1d(n, complexHalf, line.data(), flags); });
    }

    // Blurs the n values at `line` in place; `half` is scratch of n / 2 + 1 numbers.
    void blur(double* line, std::complex<double>* half) const
    {
        auto* complexHalf = reinterpret_cast<fftw_complex*>(half);
        fftw_execute_dft_r2c(forward.get(), line, complexHalf);
        for (std::size_t f = 0; f < spectrum.size(); ++f)
            half[f] *= spectrum[f];
        fftw_execute_dft_c2r(backward.get(), complexHalf, line);
    }
};

// A job's scratch: a line's transform, and a block of columns.
struct WrappedBlur::Scratch {
    std::vector<std::complex<double>> half;
    std::vector<double> lines;
};

WrappedBlur::WrappedBlur(int width, int height, double sigma, LoopPool& pool)
    : width_(width), height_(height), pool_(pool)
{
    if (sigma <= 0 || width <= 0 || height <= 0)
        return;
    OutOfMemoryAsError([&] {
        across_ = std::make_unique<Axis>(width, sigma);
        down_ = std::make_unique<Axis>(height, sigma);
        scratch_.assign(std::size_t(pool.threads()),
                        {std::vector<std::complex<double>>(std::size_t(std::max(width, height) / 2 + 1)),
                         std::vector<double>(std::size_t(kBlockLines) * std::size_t(height))});
    });
}

WrappedBlur::~WrappedBlur() = default;

void WrappedBlur::apply(double* plane)
{
    if (!across_)
        return;
    const int threads = int(scratch_.size());
    const auto columns = std::size_t(width_);
    // Job t takes every threads-th row (block of columns), so that each job has its scratch.
    pool_.run(threads, [&](int t) {
        for (int y = t; y < height_; y += threads)
            across_->blur(plane + std::size_t(y) * columns, scratch_[std::size_t(t)].half.data());
    });
    const int columnBlocks = (width_ + kBlockLines - 1) / kBlockLines;
    pool_.run(threads, [&](int t) {
        double* lines = scratch_[std::size_t(t)].lines.data();
        std::complex<double>* half = scratch_[std::size_t(t)].half.data();
        for (int block = t; block < columnBlocks; block += threads) {
            const int first = block * kBlockLines, count = std::min(kBlockLines, width_ - first);
            for (int y = 0; y < height_; ++y)
                for (int i = 0; i < count; ++i)
                    lines[std::size_t(i) * std::size_t(height_) + std::size_t(y)] =
                        plane[std::size_t(y) * columns + std::size_t(first + i)];
            for (int i = 0; i < count; ++i)
                down_->blur(lines + std::size_t(i) * std::size_t(height_), half);
            for (int y = 0; y < height_; ++y)
                for (int i = 0; i < count; ++i)
                    plane[std::size_t(y) * columns + std::size_t(first + i)] =
                        lines[std::size_t(i) * std::size_t(height_) + std::size_t(y)];
        }
    });
}

} // namespace tess

#pragma once
// WrappedBlur: a Gaussian low-pass of a plane of doubles on the torus, in place. The
// plane wraps around at its edges, so what is blurred from a tile still tiles: even
// light divides by it, the pattern period and the seam meter's repetition figure look
// past the fine detail with it.
//
// For a plane of W x H the kernel is g(dx) g(dy), along each axis of n samples
//   g(d) = sum over whole k of exp(-(d + k n)^2 / (2 sigma^2)),  normalised to sum 1,
// the sampled Gaussian wrapped around the axis. It is applied by the discrete Fourier
// transform, every row and then every column on its own: a line's transform is
// multiplied by that of g, which Poisson's summation gives in closed form,
//   G(f) = sum over m of exp(-2 pi^2 sigma^2 (f / n - m)^2) / sum over m of exp(-2 pi^2 sigma^2 m^2),
// so no kernel is ever laid out, however wide. In double precision: a blurred value is
// within about 1e-12 of its own scale of the sum written out. sigma 0 leaves the plane
// as it is.
//
// Threads: the lines are shared among the pool's threads; each line is computed the
// same way whichever thread takes it (one FFTW plan per line length, made for any
// alignment), so the result is the same bytes for any number of threads.
//
// Errors: memory for the plans or the lines' scratch not found is EngineError "Out of
// memory", thrown by the constructor, before any plane is touched.
#include "engine/loop_pool.h"

#include <memory>
#include <vector>

namespace tess {

class WrappedBlur {
public:
    WrappedBlur(int width, int height, double sigma, LoopPool& pool);
    ~WrappedBlur();
    WrappedBlur(const WrappedBlur&) = delete;
    WrappedBlur& operator=(const WrappedBlur&) = delete;

    // `plane` holds height rows of width values, one after the other.
    void apply(double* plane);

private:
    struct Axis;
    struct Scratch;
    int width_, height_;
    LoopPool& pool_;
    std::unique_ptr<Axis> across_, down_;
    std::vector<Scratch> scratch_; // one a thread of the pool
};

} // namespace tess

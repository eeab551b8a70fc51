#pragma once
// SmoothTexture: makes a picture tile without a visible seam by removing the smooth
// part of its periodic-plus-smooth decomposition (Moisan, "Periodic plus Smooth Image
// Decomposition", 2011), in place. Nothing is mirrored and no band is mixed: every
// detail stays, only the slow variation that makes opposite edges disagree goes.
//
// Input: a view of the picture. Per lane u is the picture as M
// rows by N columns; the boundary image v is zero except on the outer rows and columns:
//   v(0, x)   += u(M-1, x) - u(0, x),   v(M-1, x) += u(0, x) - u(M-1, x),
//   v(y, 0)   += u(y, N-1) - u(y, 0),   v(y, N-1) += u(y, 0) - u(y, N-1).
// The smooth component s has the discrete Fourier transform
//   S(q, r) = V(q, r) / (2 cos(2 pi q / M) + 2 cos(2 pi r / N) - 4),  S(0, 0) = 0,
// and the result is u - s.
//
// How, and the numeric rules: s is the sum of two parts, one from the jumps of each
// pair of opposite edges, each the 2-D formula summed out along one axis in closed
// form, so that no 2-D transform is made (smooth_texture.cpp writes it out). The
// top-bottom part's row y is the inverse 1-D transform over r of A(r) f_r(y) / N, A
// the transform of the jumps u(M-1, x) - u(0, x), with, for t = 2 asinh(sin(pi r / N))
// and y <= (M-1)/2,
//   f_r(y) = e^{-t y} expm1(t (2y - M + 1)) / (-(e^t + 1) expm1(-t M)),
// f_r(M-1-y) = -f_r(y), f_0(y) = (y - (M-1)/2) / M; the left-right part likewise with
// rows and columns exchanged. The denominator is positive for every r > 0 however large
// the picture (the 2-D form's 2 cos + 2 cos - 4, formed from single-precision cosines,
// rounded to 0 from a side of about 15,000 and made the texture black). f is formed in
// double, then held in the transforms' precision: single (float) at 8 bits, double at
// 16 bits, whose levels float cannot hold through a large transform. Each part is
// computed exactly on the 96 lines nearest to each of its edges and on every 16th line
// between, and interpolated by Lagrange's cubic through the four grid lines around in
// between (a side of at most 256 is computed on every line): its terms fall as
// e^{-t d} with the distance d to the edge, so only slow ones are left there, and the
// cubic's error stays below 2e-4 of the jumps' size at any one frequency (on 16-bit
// noise against the 2-D formula in double, 0.2 % of the samples round to the next
// level, none further). Each sample u - s is
// rounded half to even and clamped to 0..255, or to 0..65535 at 16 bits. The mean of
// every lane is kept (S(0, 0) = 0). The X sample keeps its value (pixels are loaded
// and stored whole, X as it was). The result is within a level of the exact formula.
//
// Threads: `threads` is the most threads the call may use, the calling one included
// (0: every usable core, ThreadsFor); the rows and the transforms are shared among
// them, and none is left when it returns. The bytes are the same for any number of
// threads and any number of cores: the transforms are cut into blocks by the
// picture's size alone (smooth_texture.cpp says how), and the loops over every sample,
// compiled for AVX2 and for the baseline, do the same operations either way.
//
// Layouts: the lanes are blue, green and red, or the one grey lane, at the view's
// sample size. With alpha, alpha is decomposed as a lane, a' = clamp(rint(a - s_a)),
// and the colours premultiplied by it, u = c * a / max (in double, then the transforms'
// precision: exactly c where a is max); each colour comes back divided by the alpha it
// is stored with,
//   c' = clamp(rint((u - s_u) * max / a')),  in double from u - s_u,
// so that c' * a' / max, what a viewer composites, is the decomposed u - s_u as nearly
// as whole samples hold it. A pixel whose a' is 0 keeps its colour (nothing shows it).
// A picture whose alpha is max everywhere has s_a = 0 and gives the colours of the
// same picture without alpha. Float samples are decomposed in double and kept as they
// come out, u - s and (u - s_u) / a', light beyond white and below black included;
// only their alpha is clamped, to 0..1.
//
// Mean jumps: with spreadMeanJumps false, A(0) and B(0) are taken as 0, so the mean of
// each jump line, the part of the disagreement that is the same all along an edge, is
// not spread: spread, it is a ramp of light across the whole picture (s = A(0) / (M N)
// (y - (M - 1) / 2) for the top-bottom jump), which in a regular pattern darkens whole
// courses of every tile. The run asks for this once even light has taken the light's
// own slope away: the mean jump left is the content's (a mortar row facing a row of
// bricks) and what a low-pass that wraps cannot take from the wrap itself, better
// closed near the wrap (CloseMeanSteps, even_light.h) than spread as a slope that
// shades the whole tile.
//
// Errors: memory for the transforms (and, with alpha, for the new alpha kept aside
// while the colours are done) not found is EngineError "Out of memory", thrown before
// the picture is changed. A view without pixels is left alone. Keeping the view
// alive and apart from other writers is the caller's.
#include "engine/picture_view.h"

namespace tess {

void SmoothTexture(PictureView picture, int threads = 0, bool spreadMeanJumps = true);

} // namespace tess

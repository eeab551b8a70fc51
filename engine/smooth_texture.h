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
// and the result is u - s. Numeric rules: the denominator is formed as
// -(4 sin^2(pi q / M) + 4 sin^2(pi r / N)), each term in double and then held in the
// transforms' precision, so that it never vanishes but at S(0, 0), however large the
// picture (from the cosines in float it rounds to 0 from a side of about 15,000); the
// sine tables in double, then
// single precision (float) for the transforms (FFTW) and for the division, or double
// precision throughout for 16-bit samples, whose levels float cannot hold through a
// large transform (tens of levels off at 1024 x 768); V is formed from the 1-D
// transforms of the two jump lines, A(r) (1 - e^{2 pi i q / M}) + B(q)
// (1 - e^{2 pi i r / N}), which is the 2-D transform of v written out, and s comes
// back from V / (...) by 1-D transforms of the columns, then of the rows. Each
// sample u - s is rounded half to even (nearbyint) and clamped to 0..255, or to
// 0..65535 at 16 bits. The mean of every lane is kept (S(0, 0) = 0). The X sample is
// never read or written. The precision keeps the result within a level of the exact
// formula.
//
// Threads: `threads` is the most threads the call may use, the calling one included
// (0: every usable core, ThreadsFor); the rows and the transforms are shared among
// them, and none is left when it returns. The bytes are the same for any number of
// threads and any number of cores: the transforms are cut into blocks by the
// picture's size alone (smooth_texture.cpp says how).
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
// same picture without alpha.
//
// Errors: memory for the transforms (and, with alpha, for the new alpha kept aside
// while the colours are done) not found is EngineError "Out of memory", thrown before
// the picture is changed. A view without pixels is left alone. Keeping the view
// alive and apart from other writers is the caller's.
#include "engine/picture_view.h"

namespace tess {

void SmoothTexture(PictureView picture, int threads = 0);

} // namespace tess

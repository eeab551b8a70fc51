#!/usr/bin/env python3
"""Periodic-plus-smooth decomposition written out as Moisan states it, in double
precision with numpy's 2-D FFT: the reference the engine's smooth method is held to.

usage: moisan_reference.py IN OUT WIDTH HEIGHT [LAYOUT]
IN holds HEIGHT rows of WIDTH pixels of LAYOUT (bgrx8 when not given: 4 bytes, blue,
green, red, unused; bgra8; rgbx16, rgba16: four 16-bit samples in the machine's byte
order; grey16: one), no padding; OUT gets the periodic component in the same layout,
unused samples 0, each sample rounded half to even and clamped to the sample's range.
With alpha, alpha is decomposed as a lane and the colours premultiplied by it,
u = c * a / max; each colour comes back as (u - s_u) * max / a' with a' the new alpha,
or as it was where a' is 0.
"""
import sys

import numpy as np

# samples a pixel, sample type, colour lanes, alpha lane
LAYOUTS = {
    "bgrx8": (4, np.uint8, [0, 1, 2], None),
    "bgra8": (4, np.uint8, [0, 1, 2], 3),
    "rgbx16": (4, np.uint16, [0, 1, 2], None),
    "rgba16": (4, np.uint16, [0, 1, 2], 3),
    "grey16": (1, np.uint16, [0], None),
}


def periodic(u):
    m, n = u.shape
    v = np.zeros_like(u)
    v[0, :] += u[m - 1, :] - u[0, :]
    v[m - 1, :] += u[0, :] - u[m - 1, :]
    v[:, 0] += u[:, n - 1] - u[:, 0]
    v[:, n - 1] += u[:, 0] - u[:, n - 1]
    q = np.arange(m).reshape(m, 1)
    r = np.arange(n).reshape(1, n)
    denominator = 2 * np.cos(2 * np.pi * q / m) + 2 * np.cos(2 * np.pi * r / n) - 4
    denominator[0, 0] = 1  # S(0, 0) is set to 0 below
    s_hat = np.fft.fft2(v) / denominator
    s_hat[0, 0] = 0
    return u - np.real(np.fft.ifft2(s_hat))


def main():
    source, target, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    samples, dtype, colours, alpha = LAYOUTS[sys.argv[5] if len(sys.argv) > 5 else "bgrx8"]
    top = float(np.iinfo(dtype).max)
    pixels = np.fromfile(source, dtype=dtype).reshape(height, width, samples).astype(np.float64)
    out = np.zeros((height, width, samples), dtype=dtype)
    if alpha is None:
        for lane in colours:
            out[:, :, lane] = np.clip(np.rint(periodic(pixels[:, :, lane])), 0, top)
    else:
        a = pixels[:, :, alpha]
        new_alpha = np.clip(np.rint(periodic(a)), 0, top)
        out[:, :, alpha] = new_alpha
        for lane in colours:
            u = periodic(pixels[:, :, lane] * a / top)
            divided = np.clip(np.rint(u * top / np.maximum(new_alpha, 1)), 0, top)
            out[:, :, lane] = np.where(new_alpha > 0, divided, pixels[:, :, lane])
    out.tofile(target)


if __name__ == "__main__":
    main()

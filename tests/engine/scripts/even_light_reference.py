#!/usr/bin/env python3
"""Even light written out in double precision with numpy: the reference the engine's
even light is held to.

usage: even_light_reference.py IN OUT WIDTH HEIGHT LAYOUT RADIUS
IN holds HEIGHT rows of WIDTH pixels of LAYOUT (bgrx8: 4 bytes, blue, green, red,
unused; bgra8; rgbx16, rgba16: four 16-bit samples in the machine's byte order;
grey16: one), no padding. OUT gets the same layout, unused samples 0.

Each colour lane c is divided by its low-pass l and multiplied by its mean; l is c
convolved on the torus with the sampled Gaussian of sigma RADIUS / 100 of the shorter
side, wrapped around each axis (its kernel laid out in space, every wrap summed, and
normalised to sum 1), by numpy's 2-D FFT. With alpha, w = a / max weighs the colours:
l = blur(c w) / blur(w), mean = sum(c w) / sum(w); alpha stays, and a colour whose alpha
is 0 stays. The low-pass is at least one 8-bit level (max / 255).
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


def wrapped_gaussian(n, sigma):
    d = np.arange(n, dtype=np.float64)
    wraps = int(np.ceil(8 * sigma / n)) + 2
    g = np.zeros(n)
    for k in range(-wraps, wraps + 1):
        g += np.exp(-((d + k * n) ** 2) / (2 * sigma * sigma))
    return g / g.sum()


def blur(plane, sigma):
    h, w = plane.shape
    kernel = np.outer(wrapped_gaussian(h, sigma), wrapped_gaussian(w, sigma))
    return np.real(np.fft.ifft2(np.fft.fft2(plane) * np.fft.fft2(kernel)))


def main():
    source, target, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    samples, dtype, colours, alpha = LAYOUTS[sys.argv[5]]
    sigma = float(sys.argv[6]) / 100 * min(width, height)
    top = float(np.iinfo(dtype).max)
    floor = float(np.iinfo(dtype).max // 255)
    pixels = np.fromfile(source, dtype=dtype).reshape(height, width, samples).astype(np.float64)
    out = np.zeros((height, width, samples), dtype=dtype)
    weight = np.ones((height, width)) if alpha is None else pixels[:, :, alpha] / top
    if alpha is not None:
        out[:, :, alpha] = pixels[:, :, alpha]
    if weight.sum() <= 0:
        for lane in colours:
            out[:, :, lane] = pixels[:, :, lane]
    else:
        blurred_weight = blur(weight, sigma)
        for lane in colours:
            c = pixels[:, :, lane]
            mean = (c * weight).sum() / weight.sum()
            with np.errstate(divide="ignore", invalid="ignore"):
                low = blur(c * weight, sigma) / blurred_weight
            evened = np.clip(np.rint(c * mean / np.maximum(low, floor)), 0, top)
            seen = weight > 0
            out[:, :, lane] = np.where(seen, evened, c)
    out.tofile(target)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Periodic-plus-smooth decomposition written out as Moisan states it, in double
precision with numpy's 2-D FFT: the reference the engine's smooth method is held to.

usage: moisan_reference.py IN OUT WIDTH HEIGHT
IN holds HEIGHT rows of WIDTH pixels, 4 bytes each (blue, green, red, unused), no
padding; OUT gets the periodic component in the same layout, unused bytes 0, each
sample rounded half to even and clamped to 0..255.
"""
import sys

import numpy as np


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
    pixels = np.fromfile(source, dtype=np.uint8).reshape(height, width, 4).astype(np.float64)
    out = np.zeros((height, width, 4), dtype=np.uint8)
    for channel in range(3):
        out[:, :, channel] = np.clip(np.rint(periodic(pixels[:, :, channel])), 0, 255)
    out.tofile(target)


if __name__ == "__main__":
    main()

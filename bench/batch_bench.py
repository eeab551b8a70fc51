#!/usr/bin/python3
"""The peer of the batch benchmark: the same mirror blend as tessellary-cli's start
settings, in numpy, over the same files, one process per core.

  batch_bench.py make DIR COUNT SIDE        photo-like PNG pictures to work on
  batch_bench.py blend IN_DIR OUT_DIR V H EXT  each picture's texture, strengths V (bottom) and H (right),
                                               written as EXT (png or bmp)
  batch_bench.py compare DIR_A DIR_B           the largest difference of any sample between same-named files
  batch_bench.py photo FILE WIDTH HEIGHT        one photo-like quality-90 JPEG
  batch_bench.py blend-one IN OUT V H           one picture's texture, as `blend` makes each
"""
import multiprocessing
import os
import sys

import numpy as np
from PIL import Image


def make(folder, count, side):
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(1)
    y, x = np.mgrid[0:side, 0:side].astype(np.float64)
    for i in range(count):
        light = 0.6 + 0.4 * np.sin(x * 0.011 + i) * np.cos(y * 0.013 - i)
        grain = rng.integers(-20, 20, size=(side, side, 1))
        base = np.stack([150 * light, 120 * light, 90 * light], axis=2) + grain
        Image.fromarray(np.clip(base, 0, 255).astype(np.uint8)).save(os.path.join(folder, f"p{i:02}.png"))


def photo(path, width, height):
    """Gradients, waves and a little noise, as the PNG save benchmark's photo."""
    rng = np.random.default_rng(20240611)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    wave = 40 * np.sin(x * 0.013) * np.cos(y * 0.021) + 25 * np.sin((x + y) * 0.11)
    base = np.stack([255 * x / width, 255 * y / height, 128 + 60 * np.sin(x * 0.002)], axis=2) + wave[..., None]
    base += rng.integers(-5, 6, size=(height, width, 3))
    Image.fromarray(np.clip(base, 0, 255).astype(np.uint8)).save(path, quality=90)


def band_width(strength, side):
    # Halves go to the even neighbour, as in the program.
    return int(np.rint(strength / 100 * 0.5 * side))


def blend(picture, strength_v, strength_h):
    """Right band, then bottom band, each cross-faded with its mirror image."""
    height, width, _ = picture.shape
    out = picture.astype(np.float64)
    band = band_width(strength_h, width)
    if band > 0:
        d = np.arange(band - 1, -1, -1, dtype=np.float64)  # distance from the right edge
        own, partner = out[:, width - band:], out[:, band - 1::-1].copy()
        out[:, width - band:] = np.rint((d / band)[None, :, None] * own + ((band - d) / band)[None, :, None] * partner)
    band = band_width(strength_v, height)
    if band > 0:
        d = np.arange(band - 1, -1, -1, dtype=np.float64)  # distance from the bottom edge
        own, partner = out[height - band:], out[band - 1::-1].copy()
        out[height - band:] = np.rint((d / band)[:, None, None] * own + ((band - d) / band)[:, None, None] * partner)
    return out.astype(np.uint8)


def blend_file(job):
    source, target, strength_v, strength_h = job
    picture = np.asarray(Image.open(source).convert("RGB"))
    Image.fromarray(blend(picture, strength_v, strength_h)).save(target)


def blend_folder(source, target, strength_v, strength_h, extension):
    os.makedirs(target, exist_ok=True)
    jobs = [(os.path.join(source, name), os.path.join(target, name[:-3] + extension), strength_v, strength_h)
            for name in sorted(os.listdir(source)) if name.endswith(".png")]
    with multiprocessing.Pool(os.cpu_count()) as pool:
        pool.map(blend_file, jobs)


def compare(first, second):
    worst = 0
    for name in sorted(os.listdir(first)):
        a = np.asarray(Image.open(os.path.join(first, name)).convert("RGB"), dtype=np.int16)
        b = np.asarray(Image.open(os.path.join(second, name)).convert("RGB"), dtype=np.int16)
        worst = max(worst, int(np.abs(a - b).max()))
    print(worst)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "make":
        make(args[0], int(args[1]), int(args[2]))
    elif command == "blend":
        blend_folder(args[0], args[1], int(args[2]), int(args[3]), args[4])
    elif command == "photo":
        photo(args[0], int(args[1]), int(args[2]))
    elif command == "blend-one":
        blend_file((args[0], args[1], int(args[2]), int(args[3])))
    elif command == "compare":
        compare(args[0], args[1])
    else:
        sys.exit(__doc__)

#!/usr/bin/python3
"""Tessellary's methods beside other seamless-texture tools, on the same photos, by the
same measures, so that anyone can repeat the comparison.

Runs tessellary-cli's methods and, where installed, GEGL's gegl:tile-seamless (Debian
package gegl) and G'MIC's periodize_poisson (package gmic) on every photo of
tests/engine/photos, then prints per tool the range over the photos of:

  wrap     per axis the mean luminance step across the wrap over the mean step between
           neighbouring rows (columns) inside: 1.0 is a wrap like any row; the worse axis
           (the one farther from 1) counts.
  detail   the worst strip of the band against the same measure of the kept picture:
           detail is the mean absolute Laplacian |4 L - the four neighbours| of the
           luminance (the texture's read across the wrap, as it tiles; the photo's from
           neighbours inside it). The band is the lines within BandWidth(25, side) / 2 of
           each wrap (the start strength's band), cut into k strips 4 lines wide along
           the wrap; the kept picture, the photo's lines outside the band, is cut into
           strips alike. A photo's own strips differ (a calm board, a busy groove), so
           the least of the k band strips is set against what the least of k kept strips
           would be: the kept strips' 1 / (k + 1) quantile. Per axis, the worse counts
           (1.0: the band's calmest strip as detailed as a kept one; a band blurred by
           averaging reads lower, as mirror does).
  mirror   how much the lines 1 to 3 either side of the wrap repeat each other mirrored:
           1 - (their mean step over the mean step of lines as far apart inside), clamped
           to 0..1 (1: an exact mirror, 0: no more alike than any two lines).
  edge     the strongest step across the band's edges over the photo's own strongest
           step between two rows (columns): above 1, the band's edge shows as a line.

and the time each tool takes on a 1024 x 1024 picture (and 4096 x 4096 with --large),
made by resampling one photo. A tool not installed is named as skipped. With
--fit-period every tool is given each photo cut to the region tessellary-cli's
--fit-period makes of it (whole periods of its pattern, from its top left corner), and
the measures read against that cut.

    bench/compare_seamless.py [--cli build/cli/tessellary-cli] [--photos DIR] [--large]
                             [--tools patch,smooth] [--fit-period]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Each tool: its name, the program it needs, and its command for (input, output).
TOOLS = [
    ("mirror", "tessellary-cli", lambda cli, i, o: [cli, i, "-o", o, "--force", "-q", "--method", "mirror"]),
    ("cut", "tessellary-cli", lambda cli, i, o: [cli, i, "-o", o, "--force", "-q", "--method", "cut"]),
    ("smooth", "tessellary-cli", lambda cli, i, o: [cli, i, "-o", o, "--force", "-q", "--method", "smooth"]),
    ("patch", "tessellary-cli", lambda cli, i, o: [cli, i, "-o", o, "--force", "-q", "--method", "patch"]),
    ("GEGL tile-seamless", "gegl", lambda cli, i, o: ["gegl", "-i", i, "-o", o, "--", "gegl:tile-seamless"]),
    ("G'MIC periodize_poisson", "gmic", lambda cli, i, o: ["gmic", "-v", "-1", i, "periodize_poisson", "o", o]),
]


def luminance(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    return 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]


def band_width(side):
    # BandWidth(25, side): 25 / 100 * 0.5 * side, rounded half to even.
    return int(np.rint(0.25 * 0.5 * side))


def wrap_steps(lum):
    """Across the wrap over inside, rows then columns."""
    steps = []
    for a in (lum, lum.T):
        inside = np.abs(np.diff(a, axis=0)).mean()
        steps.append(np.abs(a[-1] - a[0]).mean() / inside)
    return steps


def mirror_share(lum):
    shares = []
    for a in (lum, lum.T):
        n = a.shape[0]
        ratios = []
        for k in (1, 2, 3):
            apart = 2 * k + 1
            inside = np.abs(a[apart:] - a[:-apart]).mean()
            ratios.append(np.abs(a[n - 1 - k] - a[k]).mean() / inside)
        shares.append(min(1.0, max(0.0, 1.0 - float(np.mean(ratios)))))
    return max(shares)


def laplacian(a, wraps):
    """|4 L - its four neighbours| per pixel: read across the wrap for a texture (as it
    tiles), and for the photo as it was from its own neighbours (its edges repeated)."""
    if wraps:
        near = np.roll(a, 1, 0) + np.roll(a, -1, 0) + np.roll(a, 1, 1) + np.roll(a, -1, 1)
        return np.abs(4 * a - near)
    p = np.pad(a, 1, mode="edge")
    return np.abs(4 * a - p[:-2, 1:-1] - p[2:, 1:-1] - p[1:-1, :-2] - p[1:-1, 2:])


def strips(lines, first, end):
    """The mean of each 4 lines of `lines` in [first, end)."""
    return [lines[i:min(i + 4, end)].mean() for i in range(first, end, 4)]


def worst_strip(lum, source):
    worst = np.inf
    for made, was in ((laplacian(lum, True), laplacian(source, False)),
                      (laplacian(lum, True).T, laplacian(source, False).T)):
        n = made.shape[0]
        c, b = n // 2, band_width(n)  # in the half-shifted tile the former line 0 is line c
        band = strips(np.roll(made, c, axis=0), c - (b - b // 2), c + b // 2)
        kept = strips(was, b // 2, n - (b - b // 2))
        worst = min(worst, min(band) / np.quantile(kept, 1 / (len(band) + 1)))
    return worst


def band_edge(lum, source):
    strongest = max(np.abs(np.diff(source, axis=0)).mean(axis=1).max(),
                    np.abs(np.diff(source, axis=1)).mean(axis=0).max())
    worst = 0.0
    for a in (lum, lum.T):
        n = a.shape[0]
        half = np.roll(a, n // 2, axis=0)
        c, b = n // 2, band_width(n)
        for edge in (c - (b - b // 2), c + b // 2):
            if 0 < edge < n:
                worst = max(worst, np.abs(half[edge] - half[edge - 1]).mean())
    return worst / strongest


def fitted(cli, photo, folder):
    """The photo cut to the region --fit-period makes of the whole of it."""
    out = os.path.join(folder, "fitted-texture.png")
    subprocess.run([cli, photo, "-o", out, "--force", "-q", "--method", "mirror", "--fit-period"], check=True)
    path = os.path.join(folder, "fitted.png")
    Image.open(photo).crop((0, 0) + Image.open(out).size).save(path)
    return path


def run(command):
    start = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - start, done.returncode == 0


def timing_picture(photo, side, folder):
    """A photo resampled to side x side, with grain so that it is not smooth."""
    rgb = np.asarray(Image.open(photo).convert("RGB").resize((side, side), Image.BICUBIC), dtype=np.int32)
    grain = np.random.default_rng(side).integers(-12, 13, rgb.shape)
    path = os.path.join(folder, f"timing{side}.png")
    Image.fromarray(np.clip(rgb + grain, 0, 255).astype(np.uint8)).save(path)
    return path


def spread(values, digits=2):
    values = [v for v in values if v is not None]
    if not values:
        return "—"
    low, high = min(values), max(values)
    return f"{low:.{digits}f}" if round(low, digits) == round(high, digits) else f"{low:.{digits}f}–{high:.{digits}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "cli", "tessellary-cli"))
    parser.add_argument("--photos", default=os.path.join(ROOT, "tests", "engine", "photos"))
    parser.add_argument("--large", action="store_true", help="time 4096 x 4096 too (the slow tools take minutes)")
    parser.add_argument("--tools", help="only these tools, by name, comma-separated (e.g. patch,smooth)")
    parser.add_argument("--fit-period", action="store_true",
                        help="give every tool each photo cut to whole periods of its pattern, as --fit-period does")
    args = parser.parse_args()

    photos = sorted(os.path.join(args.photos, name) for name in os.listdir(args.photos) if name.endswith(".png"))
    available = {"tessellary-cli": os.access(args.cli, os.X_OK), "gegl": bool(shutil.which("gegl")),
                 "gmic": bool(shutil.which("gmic"))}
    tools = [t for t in TOOLS if available[t[1]]]
    if args.tools:
        tools = [t for t in tools if t[0] in args.tools.split(",")]
    for name, program, _ in TOOLS:
        if not available[program]:
            print(f"skipped {name}: {program} is not installed", file=sys.stderr)

    with tempfile.TemporaryDirectory() as folder:
        rows = {name: {"wrap": [], "detail": [], "mirror": [], "edge": [], "time": {}} for name, _, _ in tools}
        print("| photo | tool | wrap top–bottom | wrap left–right | worst strip detail | mirror | band edge |")
        print("|---|---|---|---|---|---|---|")
        for photo in photos:
            name_of = os.path.basename(photo)
            if args.fit_period:
                photo = fitted(args.cli, photo, folder)
            source = luminance(photo)
            for name, _, command in tools:
                out = os.path.join(folder, "out.png")
                _, ok = run(command(args.cli, photo, out))
                if not ok:
                    print(f"| {name_of} | {name} | failed | | | | |")
                    continue
                lum = luminance(out)
                steps = wrap_steps(lum)
                detail, mirror, edge = worst_strip(lum, source), mirror_share(lum), band_edge(lum, source)
                r = rows[name]
                r["wrap"].append(max(steps, key=lambda s: abs(s - 1)))
                r["detail"].append(detail)
                r["mirror"].append(mirror)
                r["edge"].append(edge)
                print(f"| {name_of} | {name} | {steps[0]:.2f} | {steps[1]:.2f} | {detail:.2f} | "
                      f"{mirror:.2f} | {edge:.2f} |")

        sides = [1024, 4096] if args.large else [1024]
        for side in sides:
            picture = timing_picture(photos[0], side, folder)
            for name, _, command in tools:
                seconds, ok = run(command(args.cli, picture, os.path.join(folder, "timed.png")))
                rows[name]["time"][side] = seconds if ok else None

        print()
        print("| tool | wrap (worse axis) | worst strip detail | mirror | band edge | "
              + " | ".join(f"time {s}²" for s in sides) + " |")
        print("|---|---|---|---|---|" + "---|" * len(sides))
        for name, _, _ in tools:
            r = rows[name]
            times = " | ".join("—" if r["time"].get(s) is None else f"{r['time'][s]:.2f} s" for s in sides)
            print(f"| {name} | {spread(r['wrap'])} | {spread(r['detail'])} | {spread(r['mirror'])} | "
                  f"{spread(r['edge'])} | {times} |")


if __name__ == "__main__":
    main()

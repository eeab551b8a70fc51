#!/usr/bin/python3
"""The README's pictures of the methods: one region of a photo with a slope of light and
one of a brick wall, made with every method (the first also with "Even out light"), each
tiled 2 x 2 into docs/, and a Markdown table of the seam readings `--report` gives for
each: the step across the top-bottom and the left-right wrap, their mirror figures and
the repetition; and beside them the light step between the tile's halves (the larger of
the mean luminance differences left against right and top against bottom, in levels:
what shows as stripes in a tiling, and what "Even out light" takes away).

    bench/methods_pictures.py [--cli build/cli/tessellary-cli] [--docs docs]

Run it again after changing a method, and paste the tables it prints into the README.
"""
import argparse
import json
import os

import numpy as np
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PHOTOS = os.path.join(ROOT, "tests", "engine", "photos")

METHODS = ["mirror", "smooth", "cut", "patch"]

# Each case: the pictures' name prefix, the photo, its region (left, top, width, height)
# and the variants beside the plain methods: a name suffix, what it is called, and the
# options it adds, with the methods it is made with.
CASES = [
    ("methods-", "pebbles01.png", (0, 0, 160, 140),
     [("-even", "with even light", ["--equalize"], METHODS)]),
    ("methods-brick-", "wallbrick01.png", (40, 20, 160, 140),
     [("-fitted", "region fitted to the pattern", ["--fit-period"], ["patch"])]),
]


def tiled(picture):
    """The picture laid 2 x 2, as it repeats."""
    w, h = picture.size
    out = Image.new(picture.mode, (2 * w, 2 * h))
    for x in (0, w):
        for y in (0, h):
            out.paste(picture, (x, y))
    return out


def save(picture, path):
    tiled(picture.convert("RGB")).save(path, optimize=True)


def make(cli, photo, region, method, options, folder):
    """The texture and its reading."""
    out = os.path.join(folder, "out.png")
    command = [cli, photo, "-o", out, "--force", "-q", "--region", ",".join(map(str, region)),
               "--method", method, "--report=json"] + options
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    return Image.open(out).copy(), json.loads(done.stdout)


def light_step(picture):
    rgb = np.asarray(picture.convert("RGB"), dtype=np.float64)
    lum = 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]
    h, w = lum.shape
    return max(abs(lum[:, :w // 2].mean() - lum[:, w - w // 2:].mean()),
               abs(lum[:h // 2].mean() - lum[h - h // 2:].mean()))


def reading(report, picture):
    tb, lr = report["topBottom"], report["leftRight"]
    return (f"{tb['seamless']:.2f}, {lr['seamless']:.2f} (mirror {tb['mirror']['seamless']:.2f}, "
            f"{lr['mirror']['seamless']:.2f}; repetition {report['repetition']:.2f}); "
            f"light step {light_step(picture):.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "cli", "tessellary-cli"))
    parser.add_argument("--docs", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        for prefix, name, region, variants in CASES:
            photo = os.path.join(PHOTOS, name)
            left, top, width, height = region
            as_it_is = Image.open(photo).crop((left, top, left + width, top + height))
            save(as_it_is, os.path.join(args.docs, f"{prefix}original-2x2.png"))
            print(f"{name}, region {left},{top},{width},{height}:")
            for suffix, called, options, methods in [("", "", [], METHODS)] + variants:
                heads, pictures, readings = [], [], []
                for method in methods:
                    texture, report = make(args.cli, photo, region, method, options, folder)
                    file = f"{prefix}{method}{suffix}-2x2.png"
                    save(texture, os.path.join(args.docs, file))
                    heads.append(f"{method}, {called}" if called else method)
                    pictures.append(f"![](docs/{file})")
                    readings.append(reading(report, texture))
                if not suffix:
                    # The region as it was, first: its wrap steps are in every report.
                    tb, lr = report["topBottom"], report["leftRight"]
                    heads.insert(0, "Region as it is")
                    pictures.insert(0, f"![](docs/{prefix}original-2x2.png)")
                    readings.insert(0, f"top–bottom {tb['original']:.2f}, left–right {lr['original']:.2f}; "
                                       f"light step {light_step(as_it_is):.1f}")
                print()
                print("| " + " | ".join(heads) + " |")
                print("|" + "---|" * len(heads))
                print("| " + " | ".join(pictures) + " |")
                print("| " + " | ".join(readings) + " |")
            print()


if __name__ == "__main__":
    main()

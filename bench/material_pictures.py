#!/usr/bin/python3
"""The README's material: a region of a colour, normal and height map made seamless
together by tessellary-cli, each map tiled 2 x 2, and the tiled colour lit by the tiled
normal map, before and after.

    /usr/bin/python3 bench/material_pictures.py --cli build/cli/tessellary-cli \\
        --colour sand01.png --normal sand01_n.png --height sand01_z.png \\
        --region 96,128,256,256 --method cut --out docs

writes OUT/material-original-2x2.png (the region as it is) and OUT/material-METHOD-2x2.png,
each four panels side by side: colour, normal, height, lit colour. The light is Lambert's
from the left and a little above, n . l over a flat normal's n . l, so a flat surface keeps
its colour; the normal map's lanes are n = 2 c / 255 - 1.
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

LIGHT = np.array([-0.8, -0.2, 0.56])
PANEL = 256  # pixels a side of each panel, the 2 x 2 tiling scaled to it


def tiled(picture):
    return np.tile(picture, (2, 2, 1) if picture.ndim == 3 else (2, 2))


def lit(colour, normal):
    n = normal.astype(np.float64) / 255 * 2 - 1
    n /= np.maximum(np.linalg.norm(n, axis=2, keepdims=True), 1e-9)
    light = LIGHT / np.linalg.norm(LIGHT)
    shade = np.clip(n @ light, 0, None) / light[2]
    return np.clip(colour.astype(np.float64) * shade[:, :, None], 0, 255).astype(np.uint8)


def panel(array):
    image = Image.fromarray(array).convert("RGB")
    return image.resize((PANEL, PANEL), Image.LANCZOS)


def strip(colour, normal, height):
    """colour, normal: H x W x 3 uint8; height: H x W uint8, one tile each."""
    colour, normal, height = tiled(colour), tiled(normal), tiled(height)
    panels = [panel(colour), panel(normal), panel(height), panel(lit(colour, normal))]
    out = Image.new("RGB", (PANEL * len(panels), PANEL))
    for i, p in enumerate(panels):
        out.paste(p, (i * PANEL, 0))
    return out


def load(path, mode):
    return np.asarray(Image.open(path).convert(mode))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--colour", required=True)
    parser.add_argument("--normal", required=True)
    parser.add_argument("--height", required=True)
    parser.add_argument("--region", required=True, help="X,Y,W,H")
    parser.add_argument("--method", default="cut")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    x, y, w, h = (int(v) for v in args.region.split(","))
    with tempfile.TemporaryDirectory() as folder:
        # The maps as 8-bit PNGs named for their roles, so that the material groups them.
        maps = {}
        for role, path, mode in (("basecolor", args.colour, "RGB"), ("normal", args.normal, "RGB"),
                                 ("height", args.height, "L")):
            maps[role] = os.path.join(folder, f"material_{role}.png")
            Image.fromarray(load(path, mode)).save(maps[role])
        made = os.path.join(folder, "made")
        command = [args.cli, "--material", "--method", args.method, "--region", args.region, "--out-dir", made]
        subprocess.run(command + list(maps.values()), check=True)
        before = [load(maps[r], m)[y:y + h, x:x + w] for r, m in (("basecolor", "RGB"), ("normal", "RGB"),
                                                                   ("height", "L"))]
        after = [load(os.path.join(made, f"material_{r}.png"), m) for r, m in (("basecolor", "RGB"),
                                                                              ("normal", "RGB"), ("height", "L"))]
        strip(*before).save(os.path.join(args.out, "material-original-2x2.png"), optimize=True)
        strip(*after).save(os.path.join(args.out, f"material-{args.method}-2x2.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Sums a libFuzzer coverage listing by library.

Reads the output of a fuzz target run with -runs=0 -print_coverage=1 over a corpus
(standard input or the files named) and prints, per library, the edges reached over
the edges of the functions the corpus touched, and how many such functions there are.
An edge counts as reached when some input of the corpus took it. The library is told
by the source file's path: the folders instrumented_libs.sh unpacks into, stb's
headers, and our own folders.

    build-fuzz/fuzz/decode_fuzzer -runs=0 -print_coverage=1 CORPUS 2>&1 \
        | fuzz/coverage_by_library.py
"""
import re
import sys

# (name, pattern of the source path), first match wins.
LIBRARIES = [
    ("GraphicsMagick", r"/libs-src/graphicsmagick/"),
    ("libpng", r"/libs-src/libpng/"),
    ("libjpeg-turbo", r"/libs-src/libjpeg-turbo/"),
    ("libtiff", r"/libs-src/tiff/"),
    ("libUEMF", r"/libs-src/libuemf/"),
    ("libemf2svg", r"/libs-src/libemf2svg/"),
    ("stb", r"/stb/stb_image"),
    ("ours", r"/(common|engine|imageio|fuzz)/"),
]

LINE = re.compile(r"^(UN)?COVERED_FUNC: hits: (\d+) edges: (\d+)/(\d+) (.*) (\S+):\d+$")


def main():
    totals = {}
    for line in (open(f, errors="replace") for f in sys.argv[1:]) if sys.argv[1:] else [sys.stdin]:
        for text in line:
            match = LINE.match(text.strip())
            if not match or int(match.group(2)) == 0:
                continue
            path = match.group(6)
            library = next((name for name, pattern in LIBRARIES if re.search(pattern, path)), "other")
            reached, edges, functions = totals.get(library, (0, 0, 0))
            totals[library] = (reached + int(match.group(3)), edges + int(match.group(4)), functions + 1)
    order = [name for name, _ in LIBRARIES] + ["other"]
    print(f"{'library':16} {'edges reached':>14} {'of':>8} {'share':>6} {'functions':>9}")
    for name in order:
        if name in totals:
            reached, edges, functions = totals[name]
            print(f"{name:16} {reached:14} {edges:8} {100 * reached / edges:5.1f}% {functions:9}")


if __name__ == "__main__":
    main()

#!/bin/sh
# Remakes the seed corpus fuzz/corpus/: one small valid file per input suffix, each
# prefixed with the byte that makes decode_fuzzer open it under that suffix (the
# suffix's index in kSuffixes). Needs GraphicsMagick's `gm` and python3, which it
# installs with fuzzing's other packages.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$(dirname "$here")/scripts/install-packages.sh" fuzz
out="$here/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

gm convert -size 24x16 gradient:red-blue -fill green -draw "rectangle 4,4 12,10" "$work/base.ppm"
gm convert "$work/base.ppm" bmp:"$work/bmp"
gm convert "$work/base.ppm" -colors 16 -compress RLE bmp3:"$work/rle"
gm convert "$work/base.ppm" wbmp:"$work/wbmp"
gm convert "$work/base.ppm" gif:"$work/gif"
gm convert "$work/base.ppm" -interlace Line gif:"$work/gif-interlaced"
gm convert "$work/base.ppm" -quality 90 jpeg:"$work/jpeg"
gm convert "$work/base.ppm" -interlace Line jpeg:"$work/jpg-progressive"
gm convert "$work/base.ppm" pcx:"$work/pcx"
gm convert "$work/base.ppm" png:"$work/png"
gm convert "$work/base.ppm" -colors 8 png:"$work/png-palette"
gm convert "$work/base.ppm" -compress None tga:"$work/tga"
gm convert "$work/base.ppm" -compress RLE tga:"$work/targa-rle"
gm convert "$work/base.ppm" -compress None tif:"$work/tif"
gm convert "$work/base.ppm" -compress LZW tif:"$work/tiff-lzw"
# A Photo CD file is at least 768 x 512 pixels (770 KB), under the fuzzer's 1 MiB length
# limit: one seed is the whole file, so the pixels are decoded, and one only its header
# (the first 8 KB), which mutates quickly.
gm convert -size 768x512 gradient:red-blue pcd:"$work/pcd-full"
head -c 8192 "$work/pcd-full" > "$work/pcd-header"

# The metafiles: a placeable WMF and two EMFs (drawn, and holding a bitmap), built the
# way the codec's tests build them.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
boxes = [(0, 0, 12, 8, (200, 30, 40)), (12, 8, 24, 16, (20, 160, 60))]
W, H = 24, 16

def wmf():
    recs = b""
    def rec(func, words):
        nonlocal recs
        recs += struct.pack("<IH", 3 + len(words), func) + b"".join(struct.pack("<H", w & 0xFFFF) for w in words)
    rec(0x020B, [0, 0]); rec(0x020C, [H, W]); rec(0x02FA, [5, 0, 0, 0, 0]); rec(0x012D, [0])
    for l, t, r, b, (cr, cg, cb) in boxes:
        rec(0x02FC, [0, cr | cg << 8, cb, 0]); rec(0x012D, [1]); rec(0x041B, [b, r, t, l]); rec(0x01F0, [1])
    rec(0x0000, [])
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, W, H, 96, 0)
    cs = 0
    for i in range(0, 20, 2):
        cs ^= head[i] | head[i + 1] << 8
    head += struct.pack("<H", cs)
    words = (18 + len(recs)) // 2
    head += struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 2, 8, 0)
    return head + recs

def emf(records, handles):
    # EMR_HEADER: bounds and frame (0.01 mm, 96 dpi), then the totals.
    body = b"".join(records) + struct.pack("<IIIII", 14, 20, 0, 16, 20)  # EMR_EOF
    n = len(records) + 2
    frame = (0, 0, W * 2540 // 96, H * 2540 // 96)
    header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, W - 1, H - 1, *frame,
                         0x464D4520, 0x10000, 0, n, handles, 0, 0, 0, 0, 1024, 768, 320, 240)
    header += struct.pack("<III", 0, 0, 0)[:88 - len(header)] if len(header) < 88 else b""
    size = len(header) + len(body)
    header = header[:8] + header[8:48] + struct.pack("<I", size) + header[52:]
    return header + body

def drawn_emf():
    recs = [struct.pack("<III4i", 38, 28, 1, 5, 0, 0, 0),          # CREATEPEN null pen, object 1
            struct.pack("<III", 37, 12, 1)]                        # SELECTOBJECT 1
    for l, t, r, b, (cr, cg, cb) in boxes:
        recs += [struct.pack("<IIIIBBBBI", 39, 24, 2, 0, cr, cg, cb, 0, 0),  # CREATEBRUSHINDIRECT 2
                 struct.pack("<III", 37, 12, 2),
                 struct.pack("<II4i", 43, 24, l, t, r, b),                  # RECTANGLE
                 struct.pack("<III", 37, 12, 0x80000000),                   # SELECTOBJECT white brush
                 struct.pack("<III", 40, 12, 2)]                            # DELETEOBJECT 2
    return emf(recs, 3)

def bitmap_emf():
    stride = (W * 3 + 3) // 4 * 4
    bits = bytearray(stride * H)
    for y in range(H):
        for x in range(W):
            o = y * stride + x * 3
            bits[o:o + 3] = bytes(((x * 10) & 255, (y * 15) & 255, 128))
    bmi = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(bits), 3780, 3780, 0, 0)
    fixed = 80
    rec = struct.pack("<II4i", 81, 0, 0, 0, W - 1, H - 1)              # STRETCHDIBITS, bounds
    rec += struct.pack("<iiiiii", 0, 0, 0, 0, W, H)                   # dest x, y; src x, y, cx, cy
    rec += struct.pack("<IIIIIIIii", fixed, len(bmi), fixed + len(bmi), len(bits), 0, 0x00CC0020, 0, W, H)
    # fields: offBmiSrc cbBmiSrc offBitsSrc cbBitsSrc iUsageSrc dwRop ... cxDest cyDest
    rec = rec[:8 + 16 + 24] + struct.pack("<IIIIII", fixed, len(bmi), fixed + len(bmi), len(bits), 0, 0x00CC0020) + struct.pack("<ii", W, H)
    assert len(rec) == fixed, len(rec)
    rec += bmi + bytes(bits)
    rec = rec[:4] + struct.pack("<I", len(rec)) + rec[8:]
    return emf([rec], 1)

open(f"{work}/wmf", "wb").write(wmf())
open(f"{work}/emf", "wb").write(drawn_emf())
open(f"{work}/emf-bitmap", "wb").write(bitmap_emf())
PY

# The index of each suffix in decode_fuzzer.cpp's kSuffixes.
index() {
    case "$1" in
    bmp) echo 0 ;; dib) echo 1 ;; rle) echo 2 ;; wbmp) echo 3 ;; gif) echo 4 ;; jpeg) echo 5 ;;
    jpg) echo 6 ;; pcd) echo 7 ;; pcx) echo 8 ;; png) echo 9 ;; tga) echo 10 ;; targa) echo 11 ;;
    tif) echo 12 ;; tiff) echo 13 ;; emf) echo 14 ;; wmf) echo 15 ;; webp) echo 16 ;; exr) echo 17 ;; jxl) echo 18 ;; avif) echo 19 ;;
    esac
}
put() { # put NAME SUFFIX FILE
    printf "$(printf '\\%03o' "$(index "$2")")" > "$out/$1"
    cat "$3" >> "$out/$1"
}
put seed-bmp bmp "$work/bmp"
put seed-dib dib "$work/bmp"
put seed-rle rle "$work/rle"
put seed-wbmp wbmp "$work/wbmp"
put seed-gif gif "$work/gif"
put seed-gif-interlaced gif "$work/gif-interlaced"
put seed-jpeg jpeg "$work/jpeg"
put seed-jpg-progressive jpg "$work/jpg-progressive"
put seed-pcd-header pcd "$work/pcd-header"
put seed-pcd-full pcd "$work/pcd-full"
put seed-pcx pcx "$work/pcx"
put seed-png png "$work/png"
put seed-png-palette png "$work/png-palette"
put seed-tga tga "$work/tga"
put seed-targa-rle targa "$work/targa-rle"
put seed-tif tif "$work/tif"
put seed-tiff-lzw tiff "$work/tiff-lzw"
put seed-emf emf "$work/emf"
put seed-emf-bitmap emf "$work/emf-bitmap"
put seed-wmf wmf "$work/wmf"
# A packed DIB (the BMP without its file header) and a grey + alpha TGA from the codec's
# real-file tests.
tail -c +15 "$work/bmp" > "$work/dib-packed"
put seed-dib-packed dib "$work/dib-packed"
real="$here/../tests/imageio/real"
put seed-tga-grey-alpha tga "$real/gdk-pixbuf/gtk-logo-gray-16bpp-top-left.tga"
# Real files that reach the decoders' rarer paths: BMPs rewritten before stb_image reads
# them and one holding a PNG, a 16-bit PNG with a transparent colour, EMFs whose frame
# lies inside their bounds or that hold text and a plain 32-bit bitmap or glyph-index
# text, and a JPEG turned by its EXIF orientation.
put seed-bmp-os2-short-palette bmp "$real/bmpsuite/pal8os2sp.bmp"
put seed-bmp-alpha-bitfields bmp "$real/bmpsuite/rgba32abf.bmp"
put seed-bmp-palette-gap bmp "$real/bmpsuite/pal8offs.bmp"
put seed-bmp-png-inside bmp "$real/bmpsuite/rgb24png.bmp"
put seed-png-16bit-transparent-colour png "$real/pngsuite/iftbbn2c16.png"
put seed-emf-frame-inside-bounds emf "$real/pillow/drawing.emf"
put seed-emf-text-and-bitmap emf "$real/libuemf/test_mm_twips_ref.emf"
put seed-emf-glyph-index-text emf "$real/libemf2svg/test-183.emf"
put seed-jpeg-exif-orientation jpeg "$real/pillow/hopper_orientation_6.jpg"
ls -l "$out"

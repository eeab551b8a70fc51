#!/usr/bin/env python3
"""Writes NAME.ref.png beside each sample file that has no reference rendering of its
own package, decoded by an independent decoder: Pillow (python3-pil 9.4, Debian 12),
with Pillow's own TIFF, PNG, GIF, PCX and BMP readers and libjpeg, libtiff and libwebp under it.

The rendering is the one a viewer shows: the EXIF or TIFF orientation applied, an ICC
profile converted to sRGB by LittleCMS (Pillow's ImageCms), samples wider than 8 bits
scaled to 16 bits and made 8-bit by round(v / 257); a transparent grey value of a wide
grey picture made alpha. Alpha is kept; the test compares colours premultiplied by it.
Run from this folder after changing the list below.
"""
import io
import sys

import numpy as np
from PIL import Image, ImageCms

FILES = [
    'pngsuite/ibasn0g08.png', 'pngsuite/ibasn0g16.png', 'pngsuite/ibasn2c08.png', 'pngsuite/ibasn2c16.png',
    'pngsuite/ibasn3p08.png', 'pngsuite/ibasn4a08.png', 'pngsuite/ibasn4a16.png', 'pngsuite/ibasn6a08.png',
    'pngsuite/ibasn6a16.png', 'pngsuite/iftbbn2c16.png', 'pngsuite/iftbwn0g16.png', 'pngsuite/iftp1n3p08.png',
    'pngsuite/ftbbn0g01.png', 'libtiff/palette-1c-4b.tiff', 'libtiff/quad-tile.jpg.tiff',
    'libtiff/testfax4.tiff', 'libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff',
    'libjpeg-turbo/testorig.jpg', 'libjpeg-turbo/testimgari.jpg', 'libjpeg-turbo/testimgint.jpg',
    'pillow/hopper_orientation_3.jpg', 'pillow/hopper_orientation_6.jpg', 'pillow/hopper_orientation_8.jpg',
    'pillow/pil_sample_cmyk.jpg', 'pillow/icc_profile_big.jpg', 'pillow/hopper_gray.jpg',
    'pillow/g4_orientation_6.tif', 'pillow/hopper_bigtiff.tif', 'pillow/hopper.iccprofile.tif',
    'pillow/tiff_16bit_RGB.tiff', 'pillow/tiff_tiled_planar_16bit_RGBa.tiff',
    'pillow/tiff_strip_cmyk_jpeg.tif', 'pillow/12bit.cropped.tif', 'pillow/multipage.tiff',
    'pillow/clipboard.dib', 'pillow/odd_stride.pcx', 'pillow/pil184.pcx', 'pillow/transparent.gif',
    'pillow/dispose_bgnd.gif', 'pillow/text_mono.gif', 'made/hopper_fogra39_cmyk.jpg', 'goexif/has-lens-info.jpg',
    'made/has-lens-info_xmp_first.jpg', 'goexif/sample1.jpg', 'goexif/f5-exif.jpg', 'goexif/f6-exif.jpg',
    'gowebp/source.jpg', 'gowebp/bw-gopher-bw.webp', 'gowebp/fuzzy-cirlcle-transparent-32.webp',
]

# EXIF and TIFF orientation 2..8 as Pillow transposes.
TURN = {2: [Image.Transpose.FLIP_LEFT_RIGHT], 3: [Image.Transpose.ROTATE_180], 4: [Image.Transpose.FLIP_TOP_BOTTOM],
        5: [Image.Transpose.TRANSPOSE], 6: [Image.Transpose.ROTATE_270], 7: [Image.Transpose.TRANSVERSE], 8: [Image.Transpose.ROTATE_90]}


def orientation(im):
    if hasattr(im, 'tag_v2'):
        # Pillow turns a TIFF that libtiff decodes for it by itself.
        return 1 if getattr(im, 'use_load_libtiff', False) else im.tag_v2.get(274, 1)
    return im.getexif().get(274, 1)


def bits_per_sample(im):
    if hasattr(im, 'tag_v2'):
        bits = im.tag_v2.get(258, (8,))
        return bits[0] if isinstance(bits, tuple) else bits
    return 16 if im.mode.startswith('I') else 8


def render(path):
    with Image.open(path) as opened:
        opened.seek(0)
        opened.load()
        return viewed(opened)


def viewed(im):
    turn = orientation(im)
    if im.mode.startswith('I'):  # one wide grey sample: to 16 bits, then round(v / 257)
        top = (1 << bits_per_sample(im)) - 1
        stored = np.asarray(im)
        wide = stored.astype(np.float64) * 65535.0 / top
        grey = Image.fromarray(np.rint(np.rint(wide) / 257.0).astype(np.uint8))
        if 'transparency' in im.info:  # a transparent grey value (PNG's tRNS)
            alpha = Image.fromarray(np.where(stored == im.info['transparency'], 0, 255).astype(np.uint8))
            grey = Image.merge('LA', (grey, alpha))
        im = grey
    icc = im.info.get('icc_profile')
    if icc and im.mode in ('RGB', 'RGBA', 'CMYK'):
        im = ImageCms.profileToProfile(im, ImageCms.ImageCmsProfile(io.BytesIO(icc)), ImageCms.createProfile('sRGB'),
                                       outputMode='RGBA' if im.mode == 'RGBA' else 'RGB')
    im = im.convert('RGBA')
    for step in TURN.get(turn, []):
        im = im.transpose(step)
    return im


if __name__ == '__main__':
    for name in sys.argv[1:] or FILES:
        reference = render(name)
        reference.info.pop('icc_profile', None)  # its pixels are sRGB already
        reference.save(name + '.ref.png')

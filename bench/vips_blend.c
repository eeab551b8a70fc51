/* The peer of the file-to-file benchmark in libvips: the start settings' mirror blend
 * (a band of round(strength / 100 * 0.5 * side) at the right edge, then one at the
 * bottom, each pixel at distance d from the edge becoming d / band * own +
 * (band - d) / band * its mirror partner on the opposite side, rounded half to even)
 * made of libvips operations, from a JPEG to a PNG at libvips' own defaults.
 *
 *   vips_blend IN.jpg OUT.png [STRENGTH_V STRENGTH_H [THREADS]]
 *
 * Copyright the Tessellary authors. GPL-2.0-or-later. */
#include <vips/vips.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static int band_width(int strength, int side)
{
    return (int)nearbyint(strength / 100.0 * 0.5 * side);
}

/* The weights of one band as a line of doubles along it: `own` d / band and `partner`
 * (band - d) / band, d counted from the far edge (the band's last pixel is at d = 0). */
static int band_weights(int band, gboolean across, VipsImage *parent, VipsImage **own, VipsImage **partner)
{
    double *o = g_new(double, band);
    double *p = g_new(double, band);
    for (int i = 0; i < band; ++i) {
        const double d = band - 1 - i;
        o[i] = d / band;
        p[i] = (band - d) / band;
    }
    const int width = across ? band : 1, height = across ? 1 : band;
    *own = vips_image_new_from_memory_copy(o, band * sizeof(double), width, height, 1, VIPS_FORMAT_DOUBLE);
    *partner = vips_image_new_from_memory_copy(p, band * sizeof(double), width, height, 1, VIPS_FORMAT_DOUBLE);
    g_free(o);
    g_free(p);
    if (!*own || !*partner)
        return -1;
    vips_object_local(parent, *own);
    vips_object_local(parent, *partner);
    return 0;
}

/* `in` with its band at the far edge of one axis (right when `across`, else bottom)
 * cross-faded with the mirror image of the band at the near edge. */
static int blend_axis(VipsImage *parent, VipsImage *in, int band, gboolean across, VipsImage **out)
{
    if (band <= 0) {
        g_object_ref(in);
        *out = in;
        return 0;
    }
    const int w = in->Xsize, h = in->Ysize;
    VipsImage **t = (VipsImage **)vips_object_local_array(VIPS_OBJECT(parent), 10);
    VipsImage *wo, *wp;
    if (band_weights(band, across, parent, &wo, &wp))
        return -1;
    const int bw = across ? band : w, bh = across ? h : band;
    if (vips_extract_area(in, &t[0], 0, 0, bw, bh, NULL) ||
        vips_flip(t[0], &t[1], across ? VIPS_DIRECTION_HORIZONTAL : VIPS_DIRECTION_VERTICAL, NULL) ||
        vips_extract_area(in, &t[2], across ? w - band : 0, across ? 0 : h - band, bw, bh, NULL) ||
        vips_replicate(wo, &t[3], across ? 1 : w, across ? h : 1, NULL) ||
        vips_replicate(wp, &t[4], across ? 1 : w, across ? h : 1, NULL) ||
        vips_multiply(t[2], t[3], &t[5], NULL) || vips_multiply(t[1], t[4], &t[6], NULL) ||
        vips_add(t[5], t[6], &t[7], NULL) || vips_rint(t[7], &t[8], NULL) ||
        vips_cast(t[8], &t[9], VIPS_FORMAT_UCHAR, NULL) ||
        vips_insert(in, t[9], out, across ? w - band : 0, across ? 0 : h - band, NULL))
        return -1;
    return 0;
}

int main(int argc, char **argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(NULL);
    if (argc != 3 && argc != 5 && argc != 6) {
        fprintf(stderr, "usage: %s IN.jpg OUT.png [STRENGTH_V STRENGTH_H [THREADS]]\n", argv[0]);
        return 2;
    }
    const int strength_v = argc >= 5 ? atoi(argv[3]) : 25, strength_h = argc >= 5 ? atoi(argv[4]) : 25;
    if (argc == 6)
        vips_concurrency_set(atoi(argv[5]));

    VipsImage *parent = vips_image_new();
    VipsImage **t = (VipsImage **)vips_object_local_array(VIPS_OBJECT(parent), 3);
    /* The bottom band reads the top rows: the picture is read whole, not streamed. */
    if (!(t[0] = vips_image_new_from_file(argv[1], "access", VIPS_ACCESS_RANDOM, NULL)) ||
        blend_axis(parent, t[0], band_width(strength_h, t[0]->Xsize), TRUE, &t[1]) ||
        blend_axis(parent, t[1], band_width(strength_v, t[1]->Ysize), FALSE, &t[2]) ||
        vips_image_write_to_file(t[2], argv[2], NULL)) {
        g_object_unref(parent);
        vips_error_exit(NULL);
    }
    g_object_unref(parent);
    vips_shutdown();
    return 0;
}

#!/bin/bash
# File to file: one 6000 x 4000 photo-like JPEG made into a PNG texture with the start
# settings (bottom 25, right 25) by tessellary-cli (all cores), by the numpy + Pillow
# script of the batch benchmark (the same blend, Pillow's PNG writer at its defaults),
# where libvips' headers are there (pkg-config finds vips) by bench/vips_blend.c (the
# same blend of libvips operations, libvips' PNG writer at its defaults; compiled here
# into the build folder), and, when it is installed, by GEGL's tile-seamless (a
# different blend, for scale), in the same rounds. Prints each one's seconds and peak
# resident memory, our time's ratio to each (and our memory's to libvips'), the files'
# sizes, and the largest difference of the numpy texture from ours and from libvips'
# (0: the same pixels). With CPUS (a taskset list, "0,1") every program runs on those
# cores alone, and ours and libvips' use as many threads. With BEFORE (another build's
# tessellary-cli) that one runs too in each round, for a change's
# before and after in one run.
#
#   bench/file_bench.sh [BUILD_DIR] [ROUNDS] [CPUS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
cpus=${3:-}
cli=$build/cli/tessellary-cli
before=${BEFORE:-}
python=/usr/bin/python3 # Debian's, which has numpy and PIL
pin=()
cli_threads=()
vips_threads=()
if [[ -n $cpus ]]; then
    count=$(taskset -c "$cpus" nproc)
    pin=(taskset -c "$cpus")
    cli_threads=(--threads "$count")
    vips_threads=("$count")
fi
vips_blend=
if pkg-config --exists vips 2>/dev/null; then
    vips_blend=$build/bench/vips_blend
    # shellcheck disable=SC2046 # pkg-config's flags are words
    cc -O2 -std=c11 -o "$vips_blend" "$here/vips_blend.c" $(pkg-config --cflags --libs vips) -lm
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$here/batch_bench.py" photo "$work/photo.jpg" 6000 4000

run() { # name command... : prints "seconds peak_MB" of the command
    /usr/bin/time -f '%e %M' -o "$work/time" "${pin[@]}" "$@" >/dev/null 2>&1
    awk '{ printf "%s %.0f", $1, $2 / 1024 }' "$work/time"
}

for round in $(seq "$rounds"); do
    read -r cli_s cli_mb <<<"$(run "$cli" "$work/photo.jpg" -o "$work/cli.png" --force -q "${cli_threads[@]}")"
    read -r numpy_s numpy_mb <<<"$(run "$python" "$here/batch_bench.py" blend-one "$work/photo.jpg" "$work/numpy.png" 25 25)"
    line=$(printf 'round %d: tessellary-cli %.2f s (%d MB), numpy %.2f s (%d MB), ratio %.2f' "$round" "$cli_s" \
        "$cli_mb" "$numpy_s" "$numpy_mb" "$(echo "$cli_s / $numpy_s" | bc -l)")
    if [[ -n $before ]]; then
        read -r before_s before_mb <<<"$(run "$before" "$work/photo.jpg" -o "$work/before.png" --force -q "${cli_threads[@]}")"
        line+=$(printf ', before %.2f s (%d MB)' "$before_s" "$before_mb")
    fi
    if [[ -n $vips_blend ]]; then
        read -r vips_s vips_mb <<<"$(run "$vips_blend" "$work/photo.jpg" "$work/vips.png" 25 25 "${vips_threads[@]}")"
        line+=$(printf ', libvips %.2f s (%d MB), ratio %.2f, memory %.2f' "$vips_s" "$vips_mb" \
            "$(echo "$cli_s / $vips_s" | bc -l)" "$(echo "$cli_mb / $vips_mb" | bc -l)")
        [[ -z $before ]] || line+=$(printf ', before ratio %.2f' "$(echo "$before_s / $vips_s" | bc -l)")
    fi
    if command -v gegl >/dev/null; then
        read -r gegl_s gegl_mb <<<"$(run gegl "$work/photo.jpg" -o "$work/gegl.png" -- gegl:tile-seamless)"
        line+=$(printf ', GEGL %.2f s (%d MB), ratio %.2f' "$gegl_s" "$gegl_mb" "$(echo "$cli_s / $gegl_s" | bc -l)")
    fi
    echo "$line"
done
ls -l "$work"/*.png | awk '{ print $5, $9 }'
mkdir "$work/a" "$work/b" && cp "$work/cli.png" "$work/a/t.png" && cp "$work/numpy.png" "$work/b/t.png"
echo "largest difference from the numpy texture: $("$python" "$here/batch_bench.py" compare "$work/a" "$work/b")"
if [[ -n $vips_blend ]]; then
    cp "$work/vips.png" "$work/a/t.png"
    echo "libvips' largest difference from it: $("$python" "$here/batch_bench.py" compare "$work/a" "$work/b")"
fi

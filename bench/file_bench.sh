#!/bin/bash
# File to file: one 6000 x 4000 photo-like JPEG made into a PNG texture with the start
# settings (bottom 25, right 25) by tessellary-cli (all cores), by the numpy + Pillow
# script of the batch benchmark (the same blend, Pillow's PNG writer at its defaults)
# and, when it is installed, by GEGL's tile-seamless (a different blend, for scale), in
# the same rounds. Prints each one's seconds and peak resident memory, its ratio to the
# numpy script's time, the files' sizes, and the largest difference between our texture
# and the script's (0: the same pixels).
#
#   bench/file_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
cli=$build/cli/tessellary-cli
python=/usr/bin/python3 # Debian's, which has numpy and PIL

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$here/batch_bench.py" photo "$work/photo.jpg" 6000 4000

run() { # name command... : prints "seconds peak_MB" of the command
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ printf "%s %.0f", $1, $2 / 1024 }' "$work/time"
}

for round in $(seq "$rounds"); do
    read -r cli_s cli_mb <<<"$(run "$cli" "$work/photo.jpg" -o "$work/cli.png" --force -q)"
    read -r numpy_s numpy_mb <<<"$(run "$python" "$here/batch_bench.py" blend-one "$work/photo.jpg" "$work/numpy.png" 25 25)"
    line=$(printf 'round %d: tessellary-cli %.2f s (%d MB), numpy %.2f s (%d MB), ratio %.2f' "$round" "$cli_s" \
        "$cli_mb" "$numpy_s" "$numpy_mb" "$(echo "$cli_s / $numpy_s" | bc -l)")
    if command -v gegl >/dev/null; then
        read -r gegl_s gegl_mb <<<"$(run gegl "$work/photo.jpg" -o "$work/gegl.png" -- gegl:tile-seamless)"
        line+=$(printf ', GEGL %.2f s (%d MB), ratio %.2f' "$gegl_s" "$gegl_mb" "$(echo "$cli_s / $gegl_s" | bc -l)")
    fi
    echo "$line"
done
ls -l "$work"/*.png | awk '{ print $5, $9 }'
mkdir "$work/a" "$work/b" && cp "$work/cli.png" "$work/a/t.png" && cp "$work/numpy.png" "$work/b/t.png"
echo "largest difference from the numpy texture: $("$python" "$here/batch_bench.py" compare "$work/a" "$work/b")"

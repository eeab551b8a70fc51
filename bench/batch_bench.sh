#!/bin/bash
# Batch benchmark: 64 photo-like PNG pictures of 1024 x 1024 made into textures with the
# start settings (bottom 25, right 25), by tessellary-cli on all cores and by a numpy
# script doing the same mirror blend on the same files with one process per core, in the
# same run. Prints pictures per second for each, their ratio, and the largest difference
# between the two sets of textures (0: the same pixels). The textures are written as PNG,
# or as BMP to leave out most of the encoding's cost.
#
#   bench/batch_bench.sh [BUILD_DIR] [ROUNDS] [png|bmp]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-3}
format=${3:-png}
cli=$build/cli/tessellary-cli
python=/usr/bin/python3 # Debian's, which has numpy and PIL
count=64
side=1024

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$here/batch_bench.py" make "$work/in" $count $side

seconds() { # command... : prints the seconds it took
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

for round in $(seq "$rounds"); do
    rm -rf "$work/cli" "$work/numpy"
    cli_s=$(seconds "$cli" "$work"/in/*.png --out-dir "$work/cli" --format "$format" -q)
    numpy_s=$(seconds "$python" "$here/batch_bench.py" blend "$work/in" "$work/numpy" 25 25 "$format")
    printf '%s, round %d: tessellary-cli %.1f pictures/s (%.2f s), numpy %.1f pictures/s (%.2f s), ratio %.2f\n' \
        "$format" "$round" "$(echo "$count / $cli_s" | bc -l)" "$cli_s" "$(echo "$count / $numpy_s" | bc -l)" "$numpy_s" \
        "$(echo "$numpy_s / $cli_s" | bc -l)"
done
echo "largest difference between the textures: $("$python" "$here/batch_bench.py" compare "$work/cli" "$work/numpy")"

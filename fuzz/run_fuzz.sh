#!/bin/sh
# Builds the fuzz configuration in build-fuzz (clang) and runs decode_fuzzer for a
# bounded time. Usage: fuzz/run_fuzz.sh [seconds] [corpus folder]
#   seconds  how long to fuzz (default 60)
#   corpus   the working corpus (default build-fuzz/corpus, started from fuzz/corpus);
#            new inputs go there, the seeds in fuzz/corpus stay as they are.
# Crashes, timeouts and leaks are written to build-fuzz/artifacts/. The fuzzer runs in
# fork mode so that a slow input (a timeout) or running out of memory is recorded and
# fuzzing goes on; a crash or a leak still ends the run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
build="$root/build-fuzz"
corpus=${2:-"$build/corpus"}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSELLARY_FUZZ=ON -DTESSELLARY_BUILD_TESTS=OFF -DTESSELLARY_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" decode_fuzzer

mkdir -p "$corpus" "$build/artifacts"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/fuzz/decode_fuzzer" "$corpus" "$here/corpus" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -fork=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1

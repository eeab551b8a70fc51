#!/bin/sh
# Builds the fuzz configuration in build-fuzz (clang) and runs one fuzz target for a
# bounded time. Usage: fuzz/run_fuzz.sh [seconds] [corpus folder]
#   seconds  how long to fuzz (default 60)
#   corpus   the working corpus (default build-fuzz/corpus-TARGET, started from the
#            target's seeds); new inputs go there, the seeds stay as they are.
#   TARGET   (environment) decode_fuzzer (default; seeds fuzz/corpus), paste_fuzzer
#            (seeds fuzz/corpus-paste) or save_fuzzer (no seeds needed).
# It first installs what fuzzing needs (clang, its sanitizers' runtime, ccache for the
# build below) with scripts/install-packages.sh fuzz. Crashes, timeouts and leaks are written to
# build-fuzz/artifacts/. The fuzzer runs in fork mode so that every finding (a crash, a
# timeout, running out of memory) is recorded and fuzzing goes on; one finding does not
# hide the next. Where fuzz/instrumented_libs.sh has built instrumented decoder
# libraries (build-fuzz/libs), they are used instead of the system's, and their code
# counts in the coverage; undefined behaviour in them stops the input (halt_on_error)
# and is recorded like a crash.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
target=${TARGET:-decode_fuzzer}
build="$root/build-fuzz"
corpus=${2:-"$build/corpus-$target"}
case "$target" in
  decode_fuzzer) seeds="$here/corpus" ;;
  paste_fuzzer) seeds="$here/corpus-paste" ;;
  *) seeds="" ;;
esac

"$root/scripts/install-packages.sh" fuzz
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSELLARY_FUZZ=ON -DTESSELLARY_BUILD_TESTS=OFF -DTESSELLARY_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j2 "$target"

mkdir -p "$corpus" "$build/artifacts"
if [ -d "$build/libs/lib" ]; then
  export LD_LIBRARY_PATH="$build/libs/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The targets' temporary files go to a folder of this run's own: an input that aborts a
# target leaves its files there, and the folder goes when the run ends - at its time, on
# an interrupt or a TERM alike (the fuzzer first finishes its input).
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/tessellary-fuzz-run.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$build/fuzz/$target" "$corpus" $seeds \
    -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=4096 \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1

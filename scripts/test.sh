#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-packages.sh" test
configure_project -DTESSELLARY_BUILD_TESTS=ON -DTESSELLARY_BUILD_BENCH=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --parallel 2

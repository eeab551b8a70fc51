#!/usr/bin/env bash
# Installs what the programs need, builds them (no tests, no benchmarks), and starts Tessellary.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-packages.sh" run
configure_project -DTESSELLARY_BUILD_TESTS=OFF -DTESSELLARY_BUILD_BENCH=OFF
cmake --build "$build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Tessellary under Xvfb, a virtual display nobody sees. End it with Ctrl+C."
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "$build/app/tessellary" "$@"
fi
exec "$build/app/tessellary" "$@"
